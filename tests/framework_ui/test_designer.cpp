// The print designer offscreen: a field placed and sized with the keyboard only.

#include "printing/ufrmDesigner.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace printing;

TEST(Designer, PlacesAndSizesAFieldByKeyboard)
{
    CustomData data = emptyCustomData();
    data.head.insert(QStringLiteral("单号"), QStringLiteral("RK202612000001"));
    data.items << QHash<QString, QVariant>{{QStringLiteral("药品名称"), QStringLiteral("阿莫西林胶囊")}};
    TfrmDesigner w(401, CustomLayout(), data);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // The stock-in's sources and the variables are offered.
    EXPECT_FALSE(w.fieldList()->findItems(QStringLiteral("入库单明细"), Qt::MatchExactly).isEmpty());
    EXPECT_FALSE(w.fieldList()->findItems(QStringLiteral("使用单位名称"), Qt::MatchExactly).isEmpty());
    EXPECT_FALSE(w.fieldList()->findItems(QStringLiteral("大写(金额)"), Qt::MatchExactly).isEmpty());

    // PageDown twice on the page: the item band.
    w.canvas()->setFocus();
    QTest::keyClick(w.canvas(), Qt::Key_PageDown);
    QTest::keyClick(w.canvas(), Qt::Key_PageDown);
    EXPECT_EQ(w.canvas()->band(), BandKind::Item);

    // Enter on a field places it in that band.
    w.fieldList()->setFocus();
    w.fieldList()->setCurrentItem(w.fieldList()->findItems(QStringLiteral("药品名称"), Qt::MatchExactly).first());
    QTest::keyClick(w.fieldList(), Qt::Key_Return);
    ASSERT_EQ(w.layout().band(BandKind::Item).cells.size(), 1);
    EXPECT_EQ(w.layout().band(BandKind::Item).cells[0].text, QStringLiteral("[药品名称]"));
    EXPECT_EQ(w.canvas()->cell(), 0);

    // Arrows move it, Shift+arrows size it; the band keeps it inside.
    w.canvas()->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w.canvas(), Qt::Key_Right);
    QTest::keyClick(w.canvas(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(w.canvas(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(w.canvas(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(w.canvas(), Qt::Key_Down);   // the band is as high as the cell: it stays
    const Cell& c = w.layout().band(BandKind::Item).cells[0];
    EXPECT_DOUBLE_EQ(c.x, 3);
    EXPECT_DOUBLE_EQ(c.w, 29);
    EXPECT_DOUBLE_EQ(c.y, 0);

    // The preview shows the page as it prints.
    ASSERT_FALSE(w.preview()->pixmap().isNull());
    const Document doc = customDocument(w.layout(), data);
    ASSERT_EQ(doc.pages.size(), 1);
    EXPECT_TRUE(doc.pages[0].hasText(QStringLiteral("阿莫西林胶囊")));
    if (qEnvironmentVariableIsSet("MEDI_SHOTS")) {
        w.grab().save(qEnvironmentVariable("MEDI_SHOTS") + QStringLiteral("/designer.png"));
        pageImage(doc, 0, 96).save(qEnvironmentVariable("MEDI_SHOTS") + QStringLiteral("/designed_page.png"));
    }

    // Delete removes it.
    QTest::keyClick(w.canvas(), Qt::Key_Delete);
    EXPECT_TRUE(w.layout().band(BandKind::Item).cells.isEmpty());
}

} // namespace
