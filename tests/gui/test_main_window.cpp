#include "gui/main_window.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

class TestMainWindow : public QObject
{
    Q_OBJECT

  private slots:
    void opensWithTitle()
    {
        kiv::gui::MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QString("WynKiv"));
    }

    void webEngineRendersHeadless()
    {
        QWebEngineView view;
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setHtml("<html><body><p id='p'>hello</p></body></html>");
        QVERIFY(loaded.wait(60000));
        QCOMPARE(loaded.first().first().toBool(), true);
        auto text = std::make_shared<QString>();
        view.page()->runJavaScript("document.getElementById('p').textContent",
                                   [text](const QVariant& v) { *text = v.toString(); });
        QTRY_COMPARE_WITH_TIMEOUT(*text, QString("hello"), 30000);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestMainWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_main_window.moc"
