// The recipients of an e-mail notice.
#include "core/mail_notice.h"

#include "supervision/mail_client.h"

namespace zendra::core {

// Only success and the two flags decide the recipients; the text, sender, port and server are the
// same for each message.
void MailNotice(const QString& text, bool success, const MailSettings& settings,
                supervision::MailClients& clients) {
    // A fresh message is built for each recipient, since clients.start takes it by move.
    auto send = [&](const QString& recipient) {
        supervision::MailNoticeMessage message;
        message.success = success;
        message.text = text;
        message.recipient = recipient;
        message.sender = settings.OutGoingMail;
        message.port = settings.SMTPSocketPort;
        message.server = settings.SMTPIPAdress;
        clients.start(std::move(message));
    };
    // The return keeps a success line from also reaching the failure branch below.
    if (success) {
        if (settings.EnableSUCCMESS)
            send(settings.AbonentMail2);
        return;
    }
    // With both flags on, a failure sends two separate notices, to AbonentMail first and then to
    // AbonentMail2.
    if (settings.EnableSMTPMessage)
        send(settings.AbonentMail);
    if (settings.EnableSUCCMESS)
        send(settings.AbonentMail2);
}

} // namespace zendra::core
