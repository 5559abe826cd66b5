#pragma once

// The member list `fl_list` as an item model: one row per member file of the work folder, the
// row's text being the file's name. The rows keep the order the list always had (see
// MemberNameLess); a name inserted at a position stays there until the list is rebuilt.

#include <QAbstractListModel>
#include <QStringList>
#include <string>

namespace quob {

class MemberListModel : public QAbstractListModel {
    Q_OBJECT

  public:
    explicit MemberListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Qt::DisplayRole and Qt::ToolTipRole give the name; nothing else is held.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Rows can be selected and dragged out (as copies of their files), never edited.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // A drag carries the rows' files in the work folder as local URLs ("text/uri-list"), so a
    // file manager makes copies of them; null while no folder is set or no row is given.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    // The folder whose files the rows name; empty while there is none.
    const std::string& Folder() const { return folder_; }
    void SetFolder(std::string folder) { folder_ = std::move(folder); }

    const QStringList& Names() const { return names_; }
    int Count() const { return static_cast<int>(names_.size()); }
    // Row of the entry whose text is exactly name, or -1.
    int IndexOf(const QString& name) const;

    // Sorted insertion: after every entry not greater than name. Returns the row used.
    int AddSorted(const QString& name);
    // Insertion at row (clamped to 0 .. Count()) without re-sorting.
    void InsertAt(int row, const QString& name);
    // Removes the row, which must exist.
    void RemoveAt(int row);
    // Replaces every row with names, in their order.
    void Replace(QStringList names);

    // True while rows are being inserted, removed or replaced: views may announce a moved
    // current row then, which is no choice of the person's.
    bool Changing() const { return changing_; }

  private:
    QStringList names_;
    std::string folder_;
    bool changing_ = false;
};

}  // namespace quob
