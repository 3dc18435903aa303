/*
 * Checks that platform::standardIcon gives the same QIcon for a repeated request and a different
 * one for another picture or layout direction. Sameness is judged by cacheKey(), which copies of
 * one QIcon share.
 */
#include "platform/forms/standardicon.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

// The style's pictures are read once and then handed out again.
class TestStandardIcon : public QObject {
    Q_OBJECT

private slots:
    void samePictureIsReadOnce()
    {
        QWidget w;
        const QIcon first = platform::standardIcon(QStyle::SP_TrashIcon, &w);
        QVERIFY(!first.isNull());
        QCOMPARE(platform::standardIcon(QStyle::SP_TrashIcon, &w).cacheKey(), first.cacheKey());
        QVERIFY(platform::standardIcon(QStyle::SP_DialogHelpButton, &w).cacheKey() != first.cacheKey());
        // The style's own answer draws the same picture.
        const QImage own = w.style()->standardIcon(QStyle::SP_TrashIcon).pixmap(24, 24).toImage();
        QCOMPARE(first.pixmap(24, 24).toImage(), own);
    }

    void eachDirectionHasItsOwnPicture()
    {
        QWidget w;
        const QIcon leftToRight = platform::standardIcon(QStyle::SP_ArrowBack, &w);
        QApplication::setLayoutDirection(Qt::RightToLeft);
        const QIcon rightToLeft = platform::standardIcon(QStyle::SP_ArrowBack, &w);
        // The direction belongs to the whole application, so it is put back before a check can
        // leave the function early. The last comparison shows that the right-to-left request did
        // not displace the first picture.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        QVERIFY(leftToRight.cacheKey() != rightToLeft.cacheKey());
        QCOMPARE(platform::standardIcon(QStyle::SP_ArrowBack, &w).cacheKey(), leftToRight.cacheKey());
    }
};

QTEST_MAIN(TestStandardIcon)
#include "tst_standardicon.moc"
