// The login window; see splash_form.h.
#include "ui/main/splash_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace zendra::ui {

namespace {

// The picture at the top: a scale drawn in a few strokes.
QPixmap splashPicture() {
    QPixmap picture(280, 110);
    // A fixed 280 by 110 picture with a dark blue background, white outlines and a light blue fill
    // for the shapes.
    picture.fill(QColor(0x1f, 0x4e, 0x79));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(QColor(0xd9, 0xe7, 0xf5));
    painter.drawRoundedRect(70, 60, 140, 36, 6, 6);
    painter.drawRect(95, 30, 90, 26);
    painter.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 2));
    // The pen changes to the background colour so the "0.000" text stands out inside the light
    // display rectangle.
    painter.drawText(QRect(95, 30, 90, 26), Qt::AlignCenter, QStringLiteral("0.000"));
    painter.setPen(QPen(Qt::white, 4));
    painter.drawLine(60, 20, 220, 20);
    return picture;
}

} // namespace

TSplashForm::TSplashForm(const localisation::TLanguageConvertor& language, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Dialog), texts_(language, "splash") {
    convertForm(this, language);
    setFixedSize(321, 283);
    setCursor(Qt::WaitCursor);

    auto* picture = new QLabel(this);
    picture->setPixmap(splashPicture());
    picture->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(texts_.text(3, "DIGI scale uploading application"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    status_ = new QLabel(texts_.text(4, "Checking database..."), this);
    status_->setAlignment(Qt::AlignCenter);
    loginLabel_ = new QLabel(texts_.text(5, "Login"), this);
    passwordLabel_ = new QLabel(texts_.text(6, "Password"), this);
    login_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    login_->setObjectName(QStringLiteral("login"));
    password_->setObjectName(QStringLiteral("password"));
    // The login fields stay hidden while the status line reports the database check;
    // showLoginPrompt shows them.
    for (QWidget* hidden :
         std::initializer_list<QWidget*>{loginLabel_, passwordLabel_, login_, password_})
        hidden->setVisible(false);
    // Only the password field is filtered, so Enter in the login field does not submit.
    password_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(title);
    layout->addWidget(status_);
    layout->addWidget(loginLabel_);
    layout->addWidget(login_);
    layout->addWidget(passwordLabel_);
    layout->addWidget(password_);
    layout->addStretch();

    // Centring relies on the fixed size set above; without a primary screen the window keeps its
    // default position.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

QString TSplashForm::statusText() const {
    return status_->text();
}

void TSplashForm::showLoginPrompt(LoginCheck check) {
    // The check is stored before the fields appear, since decide does nothing while no check is
    // set.
    check_ = std::move(check);
    for (QWidget* shown :
         std::initializer_list<QWidget*>{loginLabel_, passwordLabel_, login_, password_})
        shown->setVisible(true);
    setCursor(Qt::ArrowCursor);
    status_->setText(texts_.text(8, "Input login and password:"));
    activateWindow();
    login_->setFocus();
}

void TSplashForm::showServerLoginFailure() {
    langMessageBox(this, texts_.text(11, "Invalid login or password"), texts_.text(12, "Warning"),
                   QMessageBox::Warning);
}

bool TSplashForm::eventFilter(QObject* watched, QEvent* event) {
    // The key release, not the press, triggers the decision, and returning true consumes the
    // event; every other event goes to the base filter.
    if (watched == password_ && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            decide();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSplashForm::decide() {
    // deciding_ is set and never cleared here, so after the first decision, good or bad, further
    // Enter presses do nothing.
    if (deciding_ || !check_)
        return;
    deciding_ = true;
    // On success loginDecided(true) is emitted with no message; on failure the warning box is
    // shown before loginDecided(false).
    if (check_(login_->text(), password_->text())) {
        Q_EMIT loginDecided(true);
        return;
    }
    langMessageBox(this, texts_.text(9, "Invalid login or password"), texts_.text(10, "Warning"),
                   QMessageBox::Warning);
    Q_EMIT loginDecided(false);
}

} // namespace zendra::ui
