#include "RendererChoice.h"

#include <QtTest>

// Which OpenGL renderers are CPU rasterisers, where the software scene graph
// draws the terminal instead.
class TestRendererChoice : public QObject {
    Q_OBJECT

private slots:
    void cpuRasterisers_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("cpu");
        QTest::newRow("llvmpipe under Xvfb") << "llvmpipe (LLVM 15.0.6, 256 bits)" << true;
        QTest::newRow("softpipe") << "softpipe" << true;
        QTest::newRow("swrast") << "Mesa swrast" << true;
        QTest::newRow("Windows' own") << "GDI Generic Software Rasterizer" << true;
        QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << false;
        // LLVM in the name is the shader compiler of a real GPU, not llvmpipe.
        QTest::newRow("AMD, LLVM named") << "AMD Radeon RX 580 Series (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)" << false;
        QTest::newRow("NVIDIA") << "NVIDIA GeForce GTX 1050/PCIe/SSE2" << false;
    }
    void cpuRasterisers()
    {
        QFETCH(QString, renderer);
        QFETCH(bool, cpu);
        QCOMPARE(RendererChoice::isCpuRasteriser(renderer), cpu);
    }
};

QTEST_MAIN(TestRendererChoice)
#include "tst_renderer_choice.moc"
