// Draws the codec figures of bench/run.sh as a PNG: throughput by input kind, one panel for
// encoding and one for decoding, each tool a bar, on a log scale. No window is opened.
// Usage: quob_bench_plot RESULTS.tsv OUT.png "CAPTION"
// RESULTS.tsv lines: kind <TAB> direction (encode|decode) <TAB> tool <TAB> MB/s

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// One row of the results file. The direction stays text and DrawPanel compares it with "encode" or
// "decode": a row with any other word draws no bar, yet its kind and tool still take a place on
// the axis and in the legend.
struct Figure {
    QString kind;
    QString direction;
    QString tool;
    double megabytesPerSecond;
};

constexpr int kWidth = 1400;
constexpr int kPanelHeight = 420;
constexpr int kTop = 60;
constexpr int kLeft = 90;
constexpr int kRight = 30;
// Both ends must stay above zero, as ScaleY divides by the lower one and takes logarithms. From 10
// to 1000000 the scale spans five decades.
constexpr double kLowest = 10.0;        // MB/s at the bottom of the scale
constexpr double kHighest = 1000000.0;  // MB/s at the top: /dev/null can take a literal unread

// The table is built on the first call and shared by the legend and the bars, so a tool has one
// colour in both. Callers look a tool up with count before at, and draw one without an entry in
// grey.
const std::map<QString, QColor>& ToolColours() {
    static const std::map<QString, QColor> colours = {
        {"quob", QColor(0x1f, 0x77, 0xb4)},
        {"lz4", QColor(0xff, 0x7f, 0x0e)},
        {"zstd", QColor(0x2c, 0xa0, 0x2c)},
    };
    return colours;
}

// A file that cannot be opened gives an empty list, just as one without usable lines does, and
// main reports both with the same message.
std::vector<Figure> ReadFigures(const QString& path) {
    std::vector<Figure> figures;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return figures;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split('\t');
        if (fields.size() == 4) {
            figures.push_back({fields[0], fields[1], fields[2], fields[3].toDouble()});
        }
    }
    return figures;
}

// Keeps the first-seen order of the values.
QStringList Distinct(const std::vector<Figure>& figures, QString Figure::*field) {
    // The member pointer picks the column, so one loop serves both kinds and tools; the order of
    // rows in the results file thus sets the order of groups, bars and legend entries.
    QStringList values;
    for (const Figure& f : figures) {
        if (!values.contains(f.*field)) {
            values.push_back(f.*field);
        }
    }
    return values;
}

// Gives the pixel row of a value; rows grow downwards, so the highest value lands on top. For 1000
// MB/s with top 90 and height 330 the share is log10(100) / log10(100000) = 2/5, and the row is 90
// + 330 - 132 = 288. Values outside the scale are clamped to its ends, which also keeps 0 away
// from the logarithm.
double ScaleY(double value, int top, int height) {
    const double clamped = std::fmax(kLowest, std::fmin(kHighest, value));
    const double share = std::log10(clamped / kLowest) / std::log10(kHighest / kLowest);
    return top + height - share * height;
}

void DrawPanel(QPainter& painter, const std::vector<Figure>& figures, const QString& direction,
               const QStringList& kinds, const QStringList& tools, int top) {
    // The 90 pixels held back leave room for the kind names under this plot and the title above
    // the next one.
    const int plotHeight = kPanelHeight - 90;
    const int plotWidth = kWidth - kLeft - kRight;
    painter.setPen(Qt::black);
    QFont title = painter.font();
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(kLeft, top - 10,
                     direction == "encode" ? "Encode (input MB/s)" : "Decode (output MB/s)");
    title.setBold(false);
    painter.setFont(title);

    // Decades of the log scale.
    for (double value = kLowest; value <= kHighest; value *= 10) {
        const int y = static_cast<int>(ScaleY(value, top, plotHeight));
        painter.setPen(QColor(0xdd, 0xdd, 0xdd));
        painter.drawLine(kLeft, y, kLeft + plotWidth, y);
        painter.setPen(Qt::black);
        const QString label =
            value >= 1000 ? QString("%1 GB/s").arg(value / 1000) : QString("%1 MB/s").arg(value);
        painter.drawText(QRect(0, y - 10, kLeft - 8, 20), Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.drawLine(kLeft, top, kLeft, top + plotHeight);
    painter.drawLine(kLeft, top + plotHeight, kLeft + plotWidth, top + plotHeight);

    // Neither list may be empty here, which main ensures by stopping when there are no figures.
    // With 8 kinds a group is 1280 / 8 = 160 pixels wide; a tenth is left free on each side, and 3
    // tools share the other 128, about 42.7 each.
    const double groupWidth = static_cast<double>(plotWidth) / kinds.size();
    const double barWidth = groupWidth * 0.8 / tools.size();
    for (int k = 0; k < kinds.size(); ++k) {
        const double groupLeft = kLeft + k * groupWidth + groupWidth * 0.1;
        for (int t = 0; t < tools.size(); ++t) {
            for (const Figure& f : figures) {
                // A bar's place depends on the tool's index, not on which rows exist, so a missing
                // measurement leaves a gap and the other bars keep their places. Repeated rows are
                // painted over one another in file order.
                if (f.kind != kinds[k] || f.tool != tools[t] || f.direction != direction) {
                    continue;
                }
                const double y = ScaleY(f.megabytesPerSecond, top, plotHeight);
                const QRectF bar(groupLeft + t * barWidth, y, barWidth - 2, top + plotHeight - y);
                painter.fillRect(
                    bar, ToolColours().count(f.tool) ? ToolColours().at(f.tool) : QColor(Qt::gray));
                painter.setPen(Qt::black);
                const double gigabytes = f.megabytesPerSecond / 1000;
                // From 10 GB/s up the label is a whole number, below that it has two significant
                // digits: 12345 MB/s gives 12 and 1234 MB/s gives 1.2.
                const QString value = gigabytes >= 10 ? QString::number(gigabytes, 'f', 0)
                                                      : QString::number(gigabytes, 'g', 2);
                painter.drawText(QRectF(bar.left() - 10, y - 18, barWidth + 20, 16),
                                 Qt::AlignCenter, value);
            }
        }
        painter.drawText(QRectF(kLeft + k * groupWidth, top + plotHeight + 4, groupWidth, 36),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, kinds[k]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s RESULTS.tsv OUT.png CAPTION\n", argv[0]);
        return 2;
    }
    // Must be set before the application object is built, because Qt chooses its platform plugin
    // there; it replaces any value from the environment and lets the plot be drawn without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const std::vector<Figure> figures = ReadFigures(QString::fromLocal8Bit(argv[1]));
    if (figures.empty()) {
        std::fprintf(stderr, "no figures in %s\n", argv[1]);
        return 1;
    }
    // Both lists come from all the rows, not from one direction, so the two panels have the same
    // groups and bar positions and can be compared by eye.
    const QStringList kinds = Distinct(figures, &Figure::kind);
    const QStringList tools = Distinct(figures, &Figure::tool);

    QImage image(kWidth, kTop + 2 * kPanelHeight + 30, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the background has to be filled before anything
    // is drawn.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawText(QRect(0, 8, kWidth, 24), Qt::AlignCenter, QString::fromLocal8Bit(argv[3]));

    // Legend: the tools in their colours.
    int x = kLeft;
    for (const QString& tool : tools) {
        painter.fillRect(x, 34, 14, 14,
                         ToolColours().count(tool) ? ToolColours().at(tool) : QColor(Qt::gray));
        painter.drawText(x + 20, 46, tool);
        x += 120;
    }
    painter.drawText(x, 46, "(bar labels in GB/s; log scale)");

    // The extra 30 pixels hold the panel title, which DrawPanel writes just above the top it is
    // given.
    DrawPanel(painter, figures, "encode", kinds, tools, kTop + 30);
    DrawPanel(painter, figures, "decode", kinds, tools, kTop + kPanelHeight + 30);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
