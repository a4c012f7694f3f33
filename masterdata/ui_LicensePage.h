#pragma once
// "证照": the licences of one supplier, customer or drug on a page of its dialog. A row per
// licence: kind (from the dictionary), the state it is in today, number, issuer, valid from and
// to, scanned file, memo. "保存证照" replaces the owner's licences through
// licenses::replace (one transaction, every problem shown at once); moving to another record
// with unsaved changes asks first. A record not saved yet has no licences to edit.

#include <QSqlDatabase>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

class TLicensePage : public QWidget {
    Q_OBJECT
public:
    TLicensePage(const QSqlDatabase& db, const QString& ownerKind, QWidget* parent = nullptr);

    // Shows the owner's licences (empty: a record not saved yet, nothing to edit). Unsaved
    // changes of the owner shown before are offered for saving first.
    void setOwner(const QString& ownerNo);
    QString owner() const { return m_owner; }
    bool isModified() const { return m_modified; }

    void addRow();
    void removeRow();
    // Saves the rows; false (a message shown, the rows kept) when refused.
    bool save();
    // Unsaved changes: asks whether to save them ("证照已修改，是否保存？") and does. False when
    // the save was refused (the caller stays); true otherwise, the changes saved or dropped.
    bool offerSave();
    void chooseFile();

    QTableWidget* grdLicense;
    QPushButton *btnAddLicense, *btnDeleteLicense, *btnFile, *btnSaveLicense;
    QLabel* lblNote;

private:
    void load();
    void updateState(int row);
    void updateButtons();
    QSqlDatabase m_db;
    QString m_ownerKind;
    QString m_owner;
    bool m_modified = false;
    bool m_loading = false;
};
