// Help codes made from names: initials of Han characters, Latin letters and digits kept.

#include "masterdata/Pinyin.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* expected;
};

TEST(Pinyin, InitialsOfDrugNames)
{
    const Case cases[] = {
        {"板蓝根颗粒", "BLGKL"},
        {"阿莫西林胶囊 0.25g", "AMXLJN0.25G"},
        {"复方甘草片", "FFGCP"},
        {"六味地黄丸", "LWDHW"},
        // words and characters read otherwise in drug names
        {"重组人胰岛素注射液", "CZRYDSZSY"},
        {"长春西汀注射液", "CCXTZSY"},
        {"长效青霉素", "CXQMS"},
        {"人参归脾丸", "RSGPW"},
        {"丹参片", "DSP"},
        {"白术", "BZ"},
        {"川芎茶调散", "CXCTS"},
        {"蛤蚧定喘丸", "GJDCW"},
        {"藏红花", "ZHH"},
        {"行气散", "XQS"},
        {"乐力钙", "LLG"},
        {"阿胶补血颗粒", "EJBXKL"},
        {"重量", "ZL"},
        // Latin letters, digits, full-width forms, roman numerals; symbols dropped
        {"维生素C片", "WSSCP"},
        {"维生素B12注射液", "WSSB12ZSY"},
        {"０.９％氯化钠注射液", "0.9LHNZSY"},
        {"感冒灵(Ⅱ)", "GMLII"},
        {"  ", ""},
        {"", ""},
        {"v1.2.3", "V1.2.3"},
        {"盐酸.片", "YSP"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinyin::initials(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

TEST(Pinyin, CutToTheColumnWidth)
{
    const QString name = QStringLiteral("复方氨酚烷胺胶囊复方氨酚烷胺胶囊复方氨酚烷胺胶囊");
    EXPECT_EQ(pinyin::initials(name).size(), 20);
    EXPECT_EQ(pinyin::initials(name, 5), QStringLiteral("FFAFW"));
}

} // namespace
