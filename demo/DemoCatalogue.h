#pragma once
// The word lists and drug templates the demo builds its pharmacy from. Every maker, supplier,
// customer and person is made up from these parts; drug names are ordinary generic names and
// classical formula names with their dosage forms.

#include <QList>
#include <QString>
#include <QStringList>

namespace demo {

// A dosage form: how a generic name becomes a drug, its specification and units.
struct Form {
    QString suffix;          // appended to the name ("胶囊"); empty for slices and devices
    QString pdtType;         // "胶囊剂"
    QString baseUnit;        // the unit of stock and of the drug's prices
    QString piece;           // what one base unit holds ("粒"): sold loose at the counter; empty when none
    QList<int> counts;       // pieces per base unit
    QStringList strengths;   // the form's own strengths; empty: the generic's
    bool countInSpec = true; // "0.25g*24粒" rather than "100ml"
};

enum FormId {
    FTab, FCap, FSr, FEc, FDisp, FGran, FOral, FSyrup, FInj, FOint, FCream, FEye,
    FPill, FTcmTab, FTcmCap, FTcmGran, FPowder, FSlice, FDevice, FormCount
};

const Form& form(int id);

// A generic name with the forms and strengths it comes in.
struct Generic {
    QString name;
    QString cls;             // leaf of the class tree
    QList<int> forms;
    QStringList strengths;
    bool rx = false;         // prescription drug
    int priceLo = 2;         // purchase price per base unit, yuan
    int priceHi = 30;
    // Devices only: unit, piece and pieces per unit.
    QString unit;
    QString piece;
    int count = 0;
};

const QList<Generic>& generics();
// Ephedrine compounds (含麻黄碱): sold at the counter to a named buyer, a few boxes at most. Kept
// apart from generics() so that the drugs drawn from it stay as they were.
const QList<Generic>& ephedrineGenerics();

struct ClassNode {
    QString code;
    QString name;
    QString parent;   // empty: a root the database already has
};
const QList<ClassNode>& classTree();

struct Place {
    QString code;
    QString name;
    QString parent;
};
const QList<Place>& areas();
const QList<Place>& depts();

// Parts of made-up names.
const QStringList& places();       // "江州"
const QStringList& nameCores();    // two-character trade-name cores ("瑞和")
const QStringList& makerSuffixes();
const QStringList& supplierSuffixes();
const QStringList& surnames();
const QStringList& givenChars();
const QStringList& streets();

} // namespace demo
