// The stock boxes as the seller meets them in the real window: the preview of a paste from a
// spreadsheet, the preview of a dropped file with refused lines and the delete question, built by
// the Qt dialogs over the window's own style. With QUORVEL_SCREENSHOT_DIR set (under a real
// display, scripts/screenshot), each box is also saved there as import-*.png.
#include "app/AppTestSupport.h"

#include "app/MainWindow.h"
#include "app/QtPorts.h"
#include "app/TabControl.h"
#include "catalogue/Catalogue.h"
#include "data/ShippedTables.h"
#include "data/Tables.h"
#include "data/TextEncoding.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace quorvel::app {
namespace {

std::string gbk(const char* utf8) {
    return data::Utf8ToGbk(utf8).value();
}

// Saves the screen under the window, box included, when asked for pictures.
void Picture(QWidget* window, const char* name) {
    const char* dir = std::getenv("QUORVEL_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0') {
        return;
    }
    QApplication::processEvents();
    QTest::qWait(300);
    const QRect area = window->frameGeometry();
    const QPixmap shot =
        window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    EXPECT_TRUE(shot.save(QString::fromUtf8(dir) + "/" + QString::fromUtf8(name)));
}

// Plays the seller on the next modal box: `seller` gets the box and its visible buttons' texts.
void OnNextBox(std::function<void(QMessageBox*)> seller) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, seller] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            seller(box);
        }
    });
    timer->start(20);
}

QPushButton* ButtonOf(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == text && button->isVisibleTo(box)) {
            return qobject_cast<QPushButton*>(button);
        }
    }
    return nullptr;
}

class StockBoxesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::TestApplication();
        ASSERT_TRUE(data::CreateShippedTables(m_dir.path()));
        ASSERT_TRUE(m_tables.AddWatchedItem({gbk("游戏月卡"), "", 0, true}));
        window = std::make_unique<MainWindow>();
        dialogs.setParent(window.get());
        catalogue =
            new catalogue::Catalogue(window->controls().catalogue, m_tables, dialogs, window.get());
        catalogue->ShowCardHint();
        catalogue->RefreshLists();
        window->controls().tabs->setCurrentIndex(2);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QComboBox* chooser = window->controls().catalogue.itemChooser;
        chooser->setCurrentIndex(0);
        emit chooser->activated(0);
    }

    data::Tables& tables() { return m_tables; }

    quorvel::testing::TempDir m_dir;
    data::Tables m_tables{m_dir.path()};
    std::unique_ptr<MainWindow> window;
    QtDialogs dialogs;
    catalogue::Catalogue* catalogue = nullptr;
};

// Rows copied from a spreadsheet: the paste gets the file import's preview before anything is
// stored, and the summary after.
TEST_F(StockBoxesTest, PreviewOfASpreadsheetPaste) {
    const std::string item = gbk("游戏月卡");
    ASSERT_TRUE(
        tables().AddStockCards({{item, "YK-1001", "8F3K-22QW"}, {item, "YK-1002", "9DLE-71MZ"}}));
    ASSERT_TRUE(tables().AppendDeliveredRecord({item, "3108874412", gbk("小鱼儿"), "1", "YK-0990",
                                                "4HTS-03PA", "", gbk("2026年12月11日20时15分")}));
    catalogue->LoadStockList();
    const auto& c = window->controls().catalogue;
    c.cardEntry->setFocus();
    c.cardEntry->setPlainText(QStringLiteral(
        "YK-1003\t7QKD-55RT\nYK-1001\t8F3K-22QW\nYK-0990\t4HTS-03PA\nYK-1004\t2MWX-80LC\n"
        "YK-1005\t6PZA-19GH\t\u5907\u6CE8\nYK-1006\nYK-1003\t7QKD-55RT"));
    QString preview;
    QString summary;
    OnNextBox([&](QMessageBox* box) {
        preview = box->text();
        Picture(window.get(), "import-paste-preview.png");
        QPushButton* store = ButtonOf(box, QStringLiteral("入库"));
        ASSERT_NE(store, nullptr);
        ASSERT_NE(ButtonOf(box, QStringLiteral("仍然入库")), nullptr);
        OnNextBox([&](QMessageBox* next) {
            summary = next->text();
            next->buttons().front()->click();
        });
        store->click();
    });
    QTest::mouseClick(c.addStockButton, Qt::LeftButton);
    EXPECT_TRUE(preview.contains(QStringLiteral("来源：粘贴的文本"))) << preview.toStdString();
    EXPECT_TRUE(preview.contains(QStringLiteral("第 5 行：多于卡号和卡密两段")))
        << preview.toStdString();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("已入库 3 张卡密。重复 3 张，未入库：")))
        << summary.toStdString();
    EXPECT_EQ(tables().ReadStockCards(item).size(), 5u);
}

TEST_F(StockBoxesTest, PreviewOfADroppedFile) {
    const std::string item = gbk("游戏月卡");
    ASSERT_TRUE(tables().AddStockCards({{item, "YK-2002", "A7PD-11XC"}}));
    std::string file = "\xEF\xBB\xBF卡号,卡密\r\n";
    for (int i = 1; i <= 6; ++i) {
        file += "YK-200" + std::to_string(i) + ",A" + std::to_string(i) + "PD-11XC\r\n";
    }
    file += "YK-2002,A7PD-11XC\r\n,B0QQ-18ZZ\r\nYK-2009|\r\nYK-2010----C3VN-02KE\r\n"
            "YK-2011,D4\x01QW\r\nYK-2012,E5RT,\xE5\xA4\x87\xE6\xB3\xA8\r\n\"YK-2013,F6YU\r\n";
    quorvel::testing::WriteBytes(m_dir / "供应商卡密.csv", file);
    catalogue->LoadStockList();
    QMimeData mime;
    mime.setUrls(
        {QUrl::fromLocalFile(QString::fromStdString((m_dir / "供应商卡密.csv").string()))});
    QWidget* viewport = window->controls().catalogue.cardEntry->viewport();
    QString text;
    OnNextBox([&](QMessageBox* box) {
        text = box->text();
        Picture(window.get(), "import-preview.png");
        ButtonOf(box, QStringLiteral("取消"))->click();
    });
    const QPoint at = viewport->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(text.contains(QStringLiteral("可读取的卡密：8 张"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("无法读取的行：5 行"))) << text.toStdString();
    EXPECT_EQ(tables().ReadStockCards(item).size(), 1u);
}

// 删除库存 asks first, naming how many keys go.
TEST_F(StockBoxesTest, DeleteQuestion) {
    const std::string item = gbk("游戏月卡");
    ASSERT_TRUE(tables().AddStockCards(
        {{item, "YK-3001", "Q1"}, {item, "YK-3002", "Q2"}, {item, "YK-3003", "Q3"}}));
    catalogue->LoadStockList();
    const auto& c = window->controls().catalogue;
    c.stockList->selectAll();
    QString text;
    OnNextBox([&](QMessageBox* box) {
        text = box->text();
        Picture(window.get(), "delete-question.png");
        ButtonOf(box, QStringLiteral("取消"))->click();
    });
    QTest::mouseClick(c.deleteStockButton, Qt::LeftButton);
    EXPECT_EQ(text, QStringLiteral("确定删除选中的 3 张库存卡密吗？删除后无法恢复。"));
    EXPECT_EQ(tables().ReadStockCards(item).size(), 3u);
}

} // namespace
} // namespace quorvel::app
