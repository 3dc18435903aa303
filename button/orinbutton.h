#pragma once

#include "button/orincontrolfactory.h"
#include "button/orinface.h"
#include "button/orinvasko_global.h"

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QWidget>

class QPainter;
class QTimer;

// A push button with rounded corners that draws its own face into a
// persistent back buffer: a vertical gradient, a two-pixel bevel, a thin
// black outline and a centred, word-wrapped caption. It lights up while the
// pointer is over it (a 20 ms poll) and looks sunken while pressed.
class ORIN_VASKO_EXPORT orinButton : public QWidget, public OrinControl {
    Q_OBJECT
    Q_INTERFACES(OrinControl)
    Q_PROPERTY(uint BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(uint ForeColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(bool Enabled READ enabledValue WRITE setEnabledValue)
    Q_PROPERTY(QFont Font READ font WRITE setCaptionFont)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QPixmap MouseIcon READ mouseIcon WRITE setMouseIcon)
    Q_PROPERTY(short MousePointer READ mousePointer WRITE setMousePointer)
    // The face as last drawn, and what drew it: 0 normal, 1 hover, 2 pressed,
    // and how many times a face was drawn (the poll must not add to it
    // unless the pointer entered or left).
    Q_PROPERTY(QImage Image READ image)
    Q_PROPERTY(int look READ lookIndex)
    Q_PROPERTY(int faceDraws READ faceDraws)

public:
    static inline const QString ClassId = QStringLiteral("Orin_vasko.orinButton");
    static inline const QString DefaultCaption = QStringLiteral("Orin Vasko");
    static constexpr int PollIntervalMs = 20;

    explicit orinButton(QWidget *parent = nullptr);
    ~orinButton() override;

    quint32 backColor() const { return m_backColor; }
    void setBackColor(quint32 color);
    quint32 foreColor() const { return m_foreColor; }
    void setForeColor(quint32 color);
    // The button's own setting; a disabled parent does not change it.
    bool enabledValue() const;
    void setEnabledValue(bool enabled);
    void setCaptionFont(const QFont &font);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QPixmap mouseIcon() const { return m_mouseIcon; }
    void setMouseIcon(const QPixmap &icon);
    short mousePointer() const { return m_mousePointer; }
    void setMousePointer(short pointer);

    QImage image() const { return m_buffer; }
    int lookIndex() const { return int(m_look); }
    int faceDraws() const { return m_faceDraws; }

    QSize designSize() const;
    QSize sizeHint() const override;

    // OrinControl
    QString classId() const override { return ClassId; }
    void setHostMode(OrinHostMode mode) override;
    void initNew() override;
    void readProperties(const OrinPropertyBag &bag) override;
    void writeProperties(OrinPropertyBag &bag) const override;
    QMetaObject::Connection connectEvent(int eventNumber, QObject *context,
                                         std::function<void(const QVariantList &)> handler) override;
    QMetaObject::Connection connectPropertyChanged(QObject *context,
                                                   std::function<void(const QString &)> handler) override;

    // One tick of the hover poll; the timer calls it every 20 ms.
    void pollHover();

signals:
    void Click();
    void KeyDown(short KeyCode, short Shift);
    void KeyPress(short KeyAscii);
    void KeyUp(short KeyCode, short Shift);
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseMove(short Button, short Shift, float X, float Y);
    void MouseUp(short Button, short Shift, float X, float Y);
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    struct MouseArgs {
        short button = 0;
        short shift = 0;
        float x = 0;
        float y = 0;
    };

    void DrawFace(orin::Look look);
    void DrawCaption(QPainter &painter, orin::Look look);
    bool isLive() const { return m_hostMode == OrinHostMode::Live; }
    bool pointerIsOverButton() const;
    QFont ambientFont() const;
    void takeSize();
    void applyPointer();
    void propertyChanged(const QString &name);

    quint32 m_backColor = orin::ButtonFaceColor;
    quint32 m_foreColor = orin::ButtonTextColor;
    QString m_caption = DefaultCaption;
    QPixmap m_mouseIcon;
    short m_mousePointer = orin::PointerDefault;

    int m_W = 0; // client width - 1
    int m_H = 0; // client height - 1
    bool m_hover = false;
    MouseArgs m_lastDown;
    bool m_pressWasDoubleClick = false;
    bool m_drawing = false;
    bool m_shown = false;
    OrinHostMode m_hostMode = OrinHostMode::Live;
    orin::Look m_look = orin::Look::Normal;
    int m_faceDraws = 0;
    QImage m_buffer;
    QRegion m_shape;
    QTimer *m_tmr = nullptr;
};
