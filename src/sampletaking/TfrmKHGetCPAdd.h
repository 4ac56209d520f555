#pragma once

#include "SamplePricing.h"
#include "SampleTakingStore.h"
#include "common/EntryMode.h"
#include "common/ModuleWindow.h"

#include <optional>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QWidget;

namespace vorn {

class DataGrid;
class GridColumn;
struct ParsedNumber;
class Query;
class WorkingDataset;

// The sample-taking entry window, "拿样登记": the samples one customer takes, one line per
// scanned product, each priced in yuan and US dollars; lines are re-priced by price type,
// coefficient, exchange rate and CIF, removed, and the whole document is saved in one
// transaction. Opened for a new document, to edit one, or to enter a copy of one as a new
// document.
class TfrmKHGetCPAdd : public ModuleDialog
{
    Q_OBJECT
public:
    TfrmKHGetCPAdd(QWidget *owner, const ModuleContext &context);

    // Inputs, set before the window is shown.
    QString FKeyCKNO;                     // the document to open; empty for a new document
    EntryMode FOpenMode = EntryMode::Add; // Copy: the document is entered again as a new one

    // The document's lines.
    WorkingDataset *CDS_Sub;

    // Handlers, public so that a host or a test can drive the window by name.
    void FormShow() override;
    void CYIDKeyPress();
    void v1Column11PropertiesEditValueChanged(const QString &text); // 价格类型
    void v1Column12PropertiesEditValueChanged(const QString &text); // CIF, 汇率, 系数
    Q_INVOKABLE void Button1Click();                                // 一键替换
    void Tv1DblClick();
    Q_INVOKABLE void ToolButton1Click(); // 保存
    Q_INVOKABLE void TBCloseClick();

    DataGrid *grid() const { return cxGrid1; }

private:
    void build();
    void buildHeader();
    void buildGrid();
    void loadLines();
    bool checkHeaderNumbers(double &cif, double &rate, double &coefficient);
    void addProductLine(const Query &product, double cif, double rate, double coefficient);
    // Why a rate, coefficient or CIF read from a box or cell is refused (empty, no number,
    // beyond its column, a rate of 0, a negative rate or coefficient), with the title of the
    // message in *title; empty when it is taken.
    QString rateRefusal(const QString &field, const ParsedNumber &read, QString *title) const;
    // Why prices cannot be stored, naming the line ("第2行（A100）：美金价格超出范围…");
    // empty when they fit their columns.
    QString priceRefusal(const SamplePricing::Prices &prices, const QString &line) const;
    QString lineName(int row) const;
    // The line at the cursor priced by the re-pricing formula with `cost` and its own
    // coefficient, rate and CIF.
    SamplePricing::Prices repricedLine(std::optional<double> cost) const;
    // Stores prices in the line at the cursor; answers false when a price had to stay empty
    // for want of an operand.
    bool storePrices(const SamplePricing::Prices &prices);
    // Re-prices the line at the cursor for a price type from its product's prices.
    struct Repriced
    {
        enum Outcome { Priced, Unpriced, Refused } outcome;
        QString refusal; // Refused: why, naming the line; cost and prices stay as they were
    };
    Repriced repriceByType(const QString &priceType, const Query &product);
    std::optional<double> lineNumber(QStringView field) const;
    bool checkRateCell(const QModelIndex &index, const QString &text);
    void reportUnpriced(const QStringList &productNumbers);
    bool saveDocument();

    SampleTakingStore m_store;
    GridColumn *m_editedColumn = nullptr; // the rate column whose new value is being handled
    QToolBar *ToolBar1;
    QToolButton *ToolButton1;
    QToolButton *TBClose;
    QWidget *Panel1;
    QLineEdit *CYID;
    QLineEdit *KHName;
    QDateTimeEdit *CKDate;
    QLineEdit *CIF;
    QLineEdit *HuiLv;
    QLineEdit *LiRunLv;
    QComboBox *PriceType;
    QLineEdit *CKNO;
    QPushButton *Button1;
    QLineEdit *CKYwy;
    DataGrid *cxGrid1;
    Query *ADOQueryMain;
    Query *ADOQueryTemp;
};

} // namespace vorn
