/*
 * Builds the About dialog from the product and maker globals. The values are copied into labels
 * once, during construction, so later changes to the globals do not show in a dialog that already
 * exists. The product name heads the window in a larger bold font. Below it, a grid pairs each
 * caption with a selectable value label, and the OK button accepts the dialog.
 */
#include "core/ufrmAbout.h"

#include "core/uPublic_Var.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(QStringLiteral("关于本软件"));
    // Removes the title-bar help button; the dialog has no context help.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* product = new QLabel(ProductName, this);
    product->setObjectName(QStringLiteral("lblProduct"));
    QFont f = product->font();
    // The product name is shown five points above the label's default size.
    f.setPointSize(f.pointSize() + 5);
    f.setBold(true);
    product->setFont(f);
    auto* grid = new QGridLayout;
    const QList<QPair<QString, QString>> lines = {
        {QStringLiteral("开 发 商:"), MakerName},   {QStringLiteral("地    址:"), MakerAddress},
        {QStringLiteral("联系电话:"), MakerPhone},  {QStringLiteral("传    真:"), MakerFax},
        {QStringLiteral("公司主页:"), MakerWebSite},
    };
    // These object names follow the order of lines, and the loop indexes both lists by i. Both
    // lists must keep the same length and order.
    const char* names[] = {"lblMaker", "lblAddress", "lblPhone", "lblFax", "lblWebSite"};
    for (int i = 0; i < lines.size(); ++i) {
        grid->addWidget(new QLabel(lines[i].first, this), i, 0);
        auto* v = new QLabel(lines[i].second, this);
        v->setObjectName(QString::fromLatin1(names[i]));
        // Lets the user select the maker details with the mouse, for example to copy them.
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(v, i, 1);
    }
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(product);
    layout->addSpacing(10);
    layout->addLayout(grid);
    layout->addSpacing(10);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
