#pragma once
// TdmSaleHis: the clinic sale ("门诊销售"): the drugs of one consultation sold to a named patient
// out of one store, with the doctor, the symptoms and the diagnosis on the bill. It is the
// delivery without a customer: rows take the first-expiring batch with stock and the unit's
// retail price SalePrice1; approval stamps the average cost and takes the goods out at it, as the
// delivery does, but writes no price list and makes no receivable.

#include "sales/udmSale.h"

#include <QObject>
#include <memory>
#include <optional>

inline const bills::BillKind& kSaleHisBill = *bills::of(bills::Side::Sell, bills::Role::Clinic);
inline const QString kSaleHisKind = kSaleHisBill.name;
inline const int kSaleHisClass = kSaleHisBill.classNo;

inline const QString kMsgDoctorEmpty = QStringLiteral("医生姓名不能为空!");
inline const QString kMsgIllNameEmpty = QStringLiteral("病人姓名不能为空!");
inline const QString kMsgSexChoice = QStringLiteral("性别只能是男或女!");

class TdmSaleHis : public QObject {
    Q_OBJECT
public:
    explicit TdmSaleHis(const QSqlDatabase& db, QObject* parent = nullptr);
    ~TdmSaleHis() override;

    QSqlDatabase database() const { return m_sale.database(); }

    BillDef saleHisDef();
    // This module's own session (the command line, tests), made on first use.
    BillSession& saleHis();

    // Approves or withdraws (as the bill's state says; with `wanted`, a bill already in that
    // state is refused). Right 3, saved first; the stamped costs are shown afterwards.
    BillAudit::Result audit(BillSession& s, std::optional<bool> wanted = std::nullopt);

    // The retail price SalePrice1 of the drug in the unit; 0 when the unit is none of the drug's.
    Money retailPrice(const QString& pdtNo, const QString& unitName);
    void refreshLookups() { m_sale.refreshLookups(); }

    // "男" and "女", the texts the sex box offers.
    static const QStringList& sexChoices();

private:
    void itemChanged(RowSet& items, int row, const QString& column);

    // The delivery's module: its drug cache, its first-expiring batch and its approval.
    TdmSale m_sale;
    std::unique_ptr<BillSession> m_his;
};
