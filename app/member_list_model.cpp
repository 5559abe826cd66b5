/*
 * Keeps the rows of a flat, read-only list in one string list and turns dragged rows into file
 * URLs. Each edit raises the changing flag before its begin call and drops it after its end call,
 * so code reacting to the model's signals can tell the two apart. Display and drag read the same
 * names, and a drag joins them to the folder, which must therefore match the list.
 */
#include "app/member_list_model.h"

#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "app/window_state.h"
#include "platform/files.h"

namespace quob {
namespace {

constexpr const char* kUriListType = "text/uri-list";

// Sets the flag for the span of a model change, so that a view's reaction to it is told apart.
class ChangeSpan {
  public:
    // A plain bool, not a counter: a span nested in another would clear the flag while the outer
    // change still runs.
    explicit ChangeSpan(bool& flag) : flag_(flag) { flag_ = true; }
    ~ChangeSpan() { flag_ = false; }
    ChangeSpan(const ChangeSpan&) = delete;
    ChangeSpan& operator=(const ChangeSpan&) = delete;

  private:
    bool& flag_;
};

}  // namespace

MemberListModel::MemberListModel(QObject* parent) : QAbstractListModel(parent) {}

int MemberListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children; returning the count there would make the
    // list a tree.
    return parent.isValid() ? 0 : Count();
}

QVariant MemberListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return names_.at(index.row());
    }
    return {};
}

Qt::ItemFlags MemberListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList MemberListModel::mimeTypes() const {
    return {QString::fromLatin1(kUriListType)};
}

QMimeData* MemberListModel::mimeData(const QModelIndexList& indexes) const {
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && index.row() < Count() && !folder_.empty()) {
            const std::string path = JoinPath(folder_, names_.at(index.row()).toStdString());
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        }
    }
    if (urls.isEmpty()) {
        return nullptr;
    }
    // Ownership goes to the caller, as Qt expects of mimeData.
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

Qt::DropActions MemberListModel::supportedDragActions() const {
    // Never a move: the members stay in the archive.
    return Qt::CopyAction;
}

int MemberListModel::IndexOf(const QString& name) const {
    return static_cast<int>(names_.indexOf(name));
}

int MemberListModel::AddSorted(const QString& name) {
    // The place after equal entries: if rows 1 and 2 compare equal to name, it goes in at row 3.
    // It is found first because beginInsertRows must announce the row before names_ changes.
    const auto place = std::upper_bound(names_.begin(), names_.end(), name, MemberNameLess);
    const int row = static_cast<int>(place - names_.begin());
    const ChangeSpan span(changing_);
    beginInsertRows(QModelIndex(), row, row);
    names_.insert(row, name);
    endInsertRows();
    return row;
}

void MemberListModel::InsertAt(int row, const QString& name) {
    // With 3 rows, -1 becomes 0 and 9 becomes 3, which appends.
    const int at = std::clamp(row, 0, Count());
    const ChangeSpan span(changing_);
    beginInsertRows(QModelIndex(), at, at);
    names_.insert(at, name);
    endInsertRows();
}

void MemberListModel::RemoveAt(int row) {
    const ChangeSpan span(changing_);
    beginRemoveRows(QModelIndex(), row, row);
    names_.removeAt(row);
    endRemoveRows();
}

void MemberListModel::Replace(QStringList names) {
    const ChangeSpan span(changing_);
    // A reset makes Qt's views drop their selection and current row, so a selection must be made
    // anew afterwards.
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

}  // namespace quob
