// The compiled-in images and the installed desktop icons: each one loads, has the size the
// layouts were designed around, and is stored in the PNG colour type it was drawn in
// (tools/make-logos), so a re-export in another format is caught here.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtTest>

namespace {

// PNG colour types from the IHDR chunk.
constexpr int kColourTypeRgb = 2;
constexpr int kColourTypePalette = 3;
constexpr int kColourTypeRgba = 6;

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void image_data();
    void image();
};

void TestResources::image_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colourType");

    QTest::newRow("emblem") << QStringLiteral(":/img/logos/icon_logo_Veskora.png") << 225 << 225
                            << kColourTypePalette;
    QTest::newRow("large emblem") << QStringLiteral(":/img/logos/icon_Veskora.png") << 512 << 512
                                  << kColourTypeRgb;
    QTest::newRow("header logo") << QStringLiteral(":/img/logos/Veskora-logo_tag_new-01_resize.png")
                                 << 260 << 67 << kColourTypeRgba;
    QTest::newRow("full logo") << QStringLiteral(":/img/logos/Veskora-logo_tag_new-01.png") << 3291
                               << 842 << kColourTypeRgba;
    QTest::newRow("desktop icon") << QStringLiteral(VESK_DESKTOP_ICON_FILE) << 256 << 256
                                  << kColourTypePalette;
    for (const int size : { 48, 64, 128 }) {
        const QString file = QStringLiteral(VESK_DESKTOP_ICON_DIR "/vesk-finder-%1.png").arg(size);
        QTest::addRow("desktop icon %d", size) << file << size << size << kColourTypePalette;
    }
}

void TestResources::image()
{
    QFETCH(QString, path);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colourType);

    const QImage img(path);
    QVERIFY2(!img.isNull(), qPrintable(QStringLiteral("cannot load ") + path));
    QCOMPARE(img.width(), width);
    QCOMPARE(img.height(), height);

    // Signature (8), then the IHDR chunk: length (4), "IHDR" (4), width (4), height (4),
    // bit depth (1), colour type (1).
    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
    const QByteArray head = file.read(26);
    QCOMPARE(head.size(), 26);
    QCOMPARE(head.left(8), kPngSignature);
    QCOMPARE(head.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(quint8(head.at(24))), 8);
    QCOMPARE(int(quint8(head.at(25))), colourType);
}

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
