// TSplashForm: the login window. Shows "Checking database..." while the data
// module is created, then (unless the program runs in server mode) the login
// prompt. Enter released in the password field decides the login: a refusal is
// shown once and there is no second attempt.
//
// Threads: GUI thread only.
#pragma once
#include "ui/widgets/ui_texts.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace zendra::ui {

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    // Checks a typed-in login and makes it the current user; true on success.
    using LoginCheck = std::function<bool(const QString& login, const QString& password)>;

    explicit TSplashForm(const localisation::TLanguageConvertor& language,
                         QWidget* parent = nullptr);

    // Switches to the login prompt; `check` decides the typed-in login.
    void showLoginPrompt(LoginCheck check);
    // Server mode: the service account could not log in.
    void showServerLoginFailure();

    QLineEdit* loginField() const { return login_; }
    QLineEdit* passwordField() const { return password_; }
    QString statusText() const;

Q_SIGNALS:
    // The typed-in login was decided (after the refusal message on failure).
    void loginDecided(bool accepted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void decide();

    UiTexts texts_;
    LoginCheck check_;
    QLabel* status_ = nullptr;
    QLabel* loginLabel_ = nullptr;
    QLabel* passwordLabel_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
    bool deciding_ = false;
};

} // namespace zendra::ui
