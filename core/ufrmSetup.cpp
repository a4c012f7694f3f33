/*
 * Edits the program settings in a five-tab dialog, reading and writing them through settings::load
 * and settings::save. load copies a settings::Values into the widgets and keeps it in m_loaded;
 * values starts from that copy and overwrites only what the widgets show, so fields without a
 * widget pass through unchanged. An edit enables 应用 through changed, and m_loading keeps the
 * filling in load from counting as an edit. 确定 and 应用 both call saveNow, which on success makes
 * the saved values the new baseline and disables 应用 again; only 确定 then closes the dialog.
 */
#include "core/ufrmSetup.h"

#include "core/DbError.h"
#include "core/MessageSink.h"
#include "core/ufrmEnterKey.h"
#include "core/ufrmShowChild.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Prefixes are at most four characters.
class PrefixDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Limits the editor of the prefix column to four characters; an editor that is not a QLineEdit
    // is returned untouched.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setMaxLength(4);
        return w;
    }
};

// Every text field of the dialog is made here, so each carries its object name and a length limit.
QLineEdit* edit(QWidget* parent, const char* name, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}
} // namespace

TfrmSetup::TfrmSetup(TdmSys& sys, QWidget* parent) : QDialog(parent), m_sys(sys)
{
    setObjectName(QStringLiteral("TfrmSetup"));
    setWindowTitle(QStringLiteral("系统设置"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabSetup"));

    // 基本设置
    auto* basic = new QWidget(m_tabs);
    m_store = edit(basic, "edtStoreNo", 3);
    m_store->setMaximumWidth(80);
    auto* storeBox = new QGroupBox(QStringLiteral("默认仓库"), basic);
    auto* storeLayout = new QHBoxLayout(storeBox);
    storeLayout->addWidget(new QLabel(QStringLiteral("仓库编号"), storeBox));
    storeLayout->addWidget(m_store);
    storeLayout->addStretch(1);
    m_qtyPoint = new QSpinBox(basic);
    m_qtyPoint->setObjectName(QStringLiteral("spnQtyPoint"));
    // Both spin boxes allow -1, the value the group caption gives for letting the system choose.
    m_qtyPoint->setRange(-1, 8);
    m_amtPoint = new QSpinBox(basic);
    m_amtPoint->setObjectName(QStringLiteral("spnAmtPoint"));
    m_amtPoint->setRange(-1, 8);
    auto* pointBox = new QGroupBox(QStringLiteral("小数位设置(-1表示系统自动取值)"), basic);
    auto* pointLayout = new QHBoxLayout(pointBox);
    pointLayout->addWidget(new QLabel(QStringLiteral("数量保留"), pointBox));
    pointLayout->addWidget(m_qtyPoint);
    pointLayout->addWidget(new QLabel(QStringLiteral("位小数，金额保留"), pointBox));
    pointLayout->addWidget(m_amtPoint);
    pointLayout->addWidget(new QLabel(QStringLiteral("位小数。"), pointBox));
    pointLayout->addStretch(1);
    m_posDesign = new QPushButton(QStringLiteral("设计小票格式"), basic);
    m_posDesign->setObjectName(QStringLiteral("btnPosDesign"));
    m_posDesign->setAutoDefault(false);
    // The receipt designer belongs to the counter part; until it is installed the button is off.
    m_posDesign->setEnabled(WindowRegistry::instance().has(kPosDesignCommand));
    m_traceForce = new QCheckBox(QStringLiteral("前台结单时需扫追溯码的药品缺少追溯码,禁止结单(不选时只提醒)"), basic);
    m_traceForce->setObjectName(QStringLiteral("chkTraceForce"));
    auto* basicLayout = new QVBoxLayout(basic);
    basicLayout->addWidget(storeBox);
    basicLayout->addWidget(pointBox);
    basicLayout->addWidget(m_traceForce);
    auto* posRow = new QHBoxLayout;
    posRow->addWidget(m_posDesign);
    posRow->addStretch(1);
    basicLayout->addLayout(posRow);
    basicLayout->addStretch(1);
    m_tabs->addTab(basic, QStringLiteral("基本设置"));

    // 用户信息
    auto* user = new QWidget(m_tabs);
    m_userName = edit(user, "edtUserName", 80);
    m_userAddr = edit(user, "edtUserAddr", 80);
    m_userPhone = edit(user, "edtUserPhone", 30);
    m_userBank = edit(user, "edtUserBank", 60);
    m_userAcc = edit(user, "edtUserACC", 30);
    m_userTaxPayNo = edit(user, "edtUserTaxPayNo", 30);
    m_userPostalcode = edit(user, "edtUserPostalcode", 6);
    m_userFax = edit(user, "edtUserFax", 20);
    auto* userForm = new QFormLayout(user);
    userForm->addRow(QStringLiteral("企业名称"), m_userName);
    userForm->addRow(QStringLiteral("联系地址"), m_userAddr);
    userForm->addRow(QStringLiteral("联系电话"), m_userPhone);
    userForm->addRow(QStringLiteral("开户银行"), m_userBank);
    userForm->addRow(QStringLiteral("银行帐号"), m_userAcc);
    userForm->addRow(QStringLiteral("登记税号"), m_userTaxPayNo);
    userForm->addRow(QStringLiteral("邮政编码"), m_userPostalcode);
    userForm->addRow(QStringLiteral("传    真"), m_userFax);
    m_tabs->addTab(user, QStringLiteral("用户信息"));

    // 单据字头
    m_billNo = new QTableWidget(0, 2, m_tabs);
    m_billNo->setObjectName(QStringLiteral("grdBillNo"));
    m_billNo->setHorizontalHeaderLabels({QStringLiteral("单据名称"), QStringLiteral("编号字头")});
    m_billNo->verticalHeader()->hide();
    m_billNo->horizontalHeader()->setStretchLastSection(true);
    m_billNo->setColumnWidth(0, 180);
    // Column 0 holds the bill names, made read-only in load; only column 1 is edited, through the
    // four-character delegate.
    m_billNo->setItemDelegateForColumn(1, new PrefixDelegate(m_billNo));
    m_tabs->addTab(m_billNo, QStringLiteral("单据字头"));

    // 数 据 库 (hidden; saved like the others)
    auto* server = new QWidget(m_tabs);
    m_server = edit(server, "edtServer", 200);
    m_database = edit(server, "edtDatabase", 63);
    m_user = edit(server, "edtUser", 63);
    m_password = edit(server, "edtPassword", 200);
    m_password->setEchoMode(QLineEdit::Password);
    // The password is never read back; typing one writes it to the password file on saving.
    m_password->setPlaceholderText(QStringLiteral("(不变)"));
    auto* serverForm = new QFormLayout(server);
    serverForm->addRow(QStringLiteral("服 务 器"), m_server);
    serverForm->addRow(QStringLiteral("帐套名称"), m_database);
    serverForm->addRow(QStringLiteral("登录帐号"), m_user);
    serverForm->addRow(QStringLiteral("登录密码"), m_password);
    m_tabs->addTab(server, QStringLiteral("数 据 库"));
    // The tab is hidden by its index, 3; adding a tab before it would hide a different one. Its
    // fields are still filled by load and read by values.
    m_tabs->setTabVisible(3, false);

    // 质量控制: the controls judged at approval and at the counter. The captions are the names
    // `medictl setting` knows them by.
    auto* quality = new QWidget(m_tabs);
    m_licenseCheck = new QCheckBox(QStringLiteral("证照效期检查"), quality);
    m_licenseCheck->setObjectName(QStringLiteral("chkLicenseCheck"));
    m_needProvider = edit(quality, "edtLicenseNeedProvider", 200);
    m_needClient = edit(quality, "edtLicenseNeedClient", 200);
    m_licenseWarnDays = new QSpinBox(quality);
    m_licenseWarnDays->setObjectName(QStringLiteral("spnLicenseWarnDays"));
    m_licenseWarnDays->setRange(0, 365);
    m_firstCheck = new QCheckBox(QStringLiteral("首营审核"), quality);
    m_firstCheck->setObjectName(QStringLiteral("chkFirstCheck"));
    m_ephedrineLimit = new QSpinBox(quality);
    m_ephedrineLimit->setObjectName(QStringLiteral("spnEphedrineLimit"));
    m_ephedrineLimit->setRange(1, 99);
    m_ephedrineDaily = new QCheckBox(QStringLiteral("含麻黄碱每日限购"), quality);
    m_ephedrineDaily->setObjectName(QStringLiteral("chkEphedrineDaily"));
    auto* qualityForm = new QFormLayout(quality);
    qualityForm->addRow(m_licenseCheck);
    qualityForm->addRow(QStringLiteral("供应商必备证照"), m_needProvider);
    qualityForm->addRow(QStringLiteral("客户必备证照"), m_needClient);
    qualityForm->addRow(new QLabel(QStringLiteral("(\"/\"分隔可互相替代的证照, \",\"分隔都须具备的证照)"), quality));
    qualityForm->addRow(QStringLiteral("证照预警天数"), m_licenseWarnDays);
    qualityForm->addRow(m_firstCheck);
    qualityForm->addRow(QStringLiteral("含麻黄碱限购数量"), m_ephedrineLimit);
    qualityForm->addRow(m_ephedrineDaily);
    m_tabs->addTab(quality, QStringLiteral("质量控制"));

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_apply = new QPushButton(QStringLiteral("应用"), this);
    m_apply->setObjectName(QStringLiteral("btnApply"));
    // No button is auto-default, so Enter in a field never saves or closes the dialog by itself.
    for (QPushButton* b : {m_ok, m_cancel, m_apply})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_apply);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(520, 400);

    // Filling the widgets before the signals below are connected means nothing done while loading
    // reaches changed.
    load();

    // textEdited fires only for user typing, not for setText, so programmatic filling never
    // enables 应用.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, &TfrmSetup::changed);
    for (QSpinBox* s : {m_qtyPoint, m_amtPoint, m_licenseWarnDays, m_ephedrineLimit})
        connect(s, &QSpinBox::valueChanged, this, &TfrmSetup::changed);
    for (QCheckBox* c : {m_licenseCheck, m_firstCheck, m_ephedrineDaily})
        connect(c, &QCheckBox::toggled, this, &TfrmSetup::changed);
    // Prefix edits arrive as itemChanged from the table rather than from any line edit.
    connect(m_billNo, &QTableWidget::itemChanged, this, &TfrmSetup::changed);
    connect(m_traceForce, &QCheckBox::toggled, this, &TfrmSetup::changed);
    // The command is looked up again on each click, and the designer opens modally under the key
    // TfrmPosSetting.
    connect(m_posDesign, &QPushButton::clicked, this, [] {
        if (WindowRegistry::instance().has(kPosDesignCommand))
            ShowChild(QStringLiteral("TfrmPosSetting"), WindowRegistry::instance().factory(kPosDesignCommand), ShowMode::Modal);
    });
    // 确定 closes only when the save succeeded; on failure the dialog stays open with the edits
    // kept.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (saveNow())
            accept();
    });
    // 应用 saves and stays open; on failure saveNow leaves 应用 enabled, so the user can try again.
    connect(m_apply, &QPushButton::clicked, this, [this] { saveNow(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    EnterMovesFocus(this);
}

// On a DbError the detail is logged and m_loaded keeps its earlier contents, a default
// settings::Values at construction, so the widgets are still filled and the dialog still opens.
void TfrmSetup::load()
{
    m_loading = true;
    try {
        m_loaded = settings::load(m_sys);
    } catch (const DbError& e) {
        qWarning("settings: %s", qPrintable(e.detail()));
    }
    const settings::Values& v = m_loaded;
    m_store->setText(v.storeNo);
    m_qtyPoint->setValue(v.qtyPoint);
    m_amtPoint->setValue(v.amtPoint);
    m_traceForce->setChecked(v.traceForce);
    m_userName->setText(v.userName);
    m_userAddr->setText(v.userAddr);
    m_userPhone->setText(v.userPhone);
    m_userBank->setText(v.userBank);
    m_userAcc->setText(v.userAcc);
    m_userTaxPayNo->setText(v.userTaxPayNo);
    m_userPostalcode->setText(v.userPostalcode);
    m_userFax->setText(v.userFax);
    // One table row per loaded prefix, in the loaded order; values writes the prefixes back by
    // that same row order.
    m_billNo->setRowCount(int(v.billPrefixes.size()));
    for (int i = 0; i < v.billPrefixes.size(); ++i) {
        auto* name = new QTableWidgetItem(v.billPrefixes[i].billName);
        // The name cell can be selected but not edited.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_billNo->setItem(i, 0, name);
        m_billNo->setItem(i, 1, new QTableWidgetItem(v.billPrefixes[i].headChar));
    }
    m_server->setText(v.server.server);
    m_database->setText(v.server.database);
    m_user->setText(v.server.user);
    // The box always starts empty, matching its placeholder; values then passes an empty
    // serverPassword unless the user typed one.
    m_password->clear();
    m_licenseCheck->setChecked(v.controls.licenseCheck);
    m_needProvider->setText(v.controls.needProvider);
    m_needClient->setText(v.controls.needClient);
    m_licenseWarnDays->setValue(v.controls.licenseWarnDays);
    m_firstCheck->setChecked(v.controls.firstCheck);
    m_ephedrineLimit->setValue(v.controls.ephedrineLimit);
    m_ephedrineDaily->setChecked(v.controls.ephedrineDaily);
    // Nothing has been edited yet, so there is nothing to apply.
    m_apply->setEnabled(false);
    m_loading = false;
}

// Enables 应用 on any edit outside load; no comparison with the loaded value is made, so typing and
// then deleting a character still enables it.
void TfrmSetup::changed()
{
    if (!m_loading)
        m_apply->setEnabled(true);
}

settings::Values TfrmSetup::values() const
{
    // Starting from m_loaded keeps every setting without a widget, and the names of the bill
    // prefixes, at their loaded values.
    settings::Values v = m_loaded;
    v.storeNo = m_store->text();
    v.qtyPoint = m_qtyPoint->value();
    v.amtPoint = m_amtPoint->value();
    v.traceForce = m_traceForce->isChecked();
    v.userName = m_userName->text();
    v.userAddr = m_userAddr->text();
    v.userPhone = m_userPhone->text();
    v.userBank = m_userBank->text();
    v.userAcc = m_userAcc->text();
    v.userTaxPayNo = m_userTaxPayNo->text();
    v.userPostalcode = m_userPostalcode->text();
    v.userFax = m_userFax->text();
    // Runs over the shorter of the loaded list and the table: with 5 prefixes and 5 rows all five
    // are read; a row without a column-1 item keeps its loaded prefix.
    for (int i = 0; i < v.billPrefixes.size() && i < m_billNo->rowCount(); ++i)
        if (const QTableWidgetItem* it = m_billNo->item(i, 1))
            v.billPrefixes[i].headChar = it->text();
    v.server.server = m_server->text();
    v.server.database = m_database->text();
    v.server.user = m_user->text();
    // Empty unless a password was typed since the last load or successful save.
    v.serverPassword = m_password->text();
    v.controls.licenseCheck = m_licenseCheck->isChecked();
    v.controls.needProvider = m_needProvider->text();
    v.controls.needClient = m_needClient->text();
    v.controls.licenseWarnDays = m_licenseWarnDays->value();
    v.controls.firstCheck = m_firstCheck->isChecked();
    v.controls.ephedrineLimit = m_ephedrineLimit->value();
    v.controls.ephedrineDaily = m_ephedrineDaily->isChecked();
    return v;
}

bool TfrmSetup::saveNow()
{
    const settings::Values v = values();
    const settings::SaveResult r = settings::save(m_sys, v);
    // Saved and SharedOnly both count as success; any other result returns false and leaves the
    // fields, the baseline and 应用 as they were.
    if (r != settings::SaveResult::Saved && r != settings::SaveResult::SharedOnly)
        return false;
    // The typed password is cleared from both the box and the new baseline, so a later 应用 does not
    // send it again.
    m_password->clear();
    m_loaded = v;
    m_loaded.serverPassword.clear();
    m_apply->setEnabled(false);
    return true;
}
