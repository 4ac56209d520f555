#pragma once

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>

namespace vorn {

// A text of a template cut into its pieces once, when the template is read: literal text and
// [name] or [name:format] references to a field, a variable or a built-in value.
struct ReportText
{
    struct Piece
    {
        QString text;     // literal text, or the name referred to
        QString format;   // for a reference: "0.00", "yyyy-MM-dd", ... (empty: as it is)
        bool ref = false; // true: text is a name
    };
    QList<Piece> pieces;

    bool isLiteral() const { return pieces.size() <= 1 && (pieces.isEmpty() || !pieces[0].ref); }
    QString literal() const { return pieces.isEmpty() ? QString() : pieces[0].text; }
    // Throws ReportError (file and line of the caller) on an unclosed or empty reference.
    static ReportText parse(const QString &text, const QString &file, int line);
};

struct ReportFont
{
    QString family;
    double size = 9; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// One thing drawn in a band. Positions and sizes in millimetres from the band's top left.
struct ReportItem
{
    enum class Kind { Text, Picture, Line, Frame };
    enum class HAlign { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };

    Kind kind = Kind::Text;
    int line = 0;    // in the template file, for messages
    QRectF rect;     // a line runs from rect's top left to its bottom right
    ReportText text; // text items: what is shown; pictures: where the picture comes from
    ReportFont font;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wrap = false;     // long text goes on in further lines, CJK text between any characters
    bool border = false;   // text items: a frame around the item
    bool stretch = false;  // pictures: fill the rectangle instead of keeping the proportions
    double penWidth = 0.2; // lines, frames and borders, in millimetres
};

// A horizontal strip of the page: the page header, one strip per data row, the summary after
// the last row, the page footer.
struct ReportBand
{
    enum Kind { Header, Data, Summary, Footer, KindCount };

    bool present = false;
    double height = 0;    // millimetres
    bool grow = false;    // grows to the height that wrapped text needs
    bool newPage = false; // data: every row starts a page of its own (labels)
    QList<ReportItem> items;
};

// A report template read from a text file (docs/report-templates.md describes the format).
struct ReportTemplate
{
    QString file;                      // where it was read from, for messages
    QSizeF paper{210, 297};            // millimetres, width x height as the page is read
    QMarginsF margins{10, 10, 10, 10}; // millimetres
    ReportFont font;                   // the default of every text item
    QString title;                     // the document's title (PDF title, print job name)
    std::array<ReportBand, ReportBand::KindCount> bands;

    const ReportBand &band(ReportBand::Kind kind) const { return bands[size_t(kind)]; }

    // Throws ReportError when the file cannot be read or is not a valid template.
    static ReportTemplate load(const QString &path);
    static ReportTemplate parse(const QString &text, const QString &file);
};

} // namespace vorn
