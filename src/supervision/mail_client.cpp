// E-mail notice clients and their result codes.
#include "supervision/mail_client.h"

#include "platform/smtp_transport.h"

namespace zendra::supervision {

// Picks one of two fixed subject lines by the message's success flag.
QString TSMTPClient::subject(bool success) {
    return success ? QStringLiteral("Сообщение системы загрузки весового оборудования DIGI")
                   : QStringLiteral("Ошибка системы загрузки весового оборудования DIGI");
}

void TSMTPClient::Execute(const MailNoticeMessage& message, platform::NotificationSink& sink,
                          const std::atomic<bool>* abort) {
    platform::SmtpMessage mail;
    mail.server = message.server;
    mail.port = message.port;
    mail.sender = message.sender;
    mail.recipient = message.recipient;
    mail.subject = subject(message.success);
    mail.body = message.text;
    mail.timeout = message.timeout;
    mail.abort = abort;

    // Each code goes out as its own notification: after a connection the outcome follows
    // kConnected and kClosed comes last; when no connection was made kClosed comes first.
    auto post = [&sink](MailResult code) { sink.post(platform::mailResultNotification(code)); };
    switch (platform::sendSmtpMessage(mail).stage) {
    case platform::SmtpStage::BadPort:
    case platform::SmtpStage::NoGreeting:
    case platform::SmtpStage::Aborted:
        // These stages post no code at all.
        break; // ends silently
    case platform::SmtpStage::ConnectFailed:
        post(kClosed);
        post(kNoConnection);
        break;
    case platform::SmtpStage::SocketError:
        post(kClosed);
        post(kSocketError);
        break;
    case platform::SmtpStage::Rejected:
        post(kConnected);
        post(kNotSent);
        post(kClosed);
        break;
    case platform::SmtpStage::Delivered:
        post(kConnected);
        post(kAccepted);
        post(kClosed);
        break;
    }
}

MailClients::~MailClients() {
    shutDown();
}

// Running clients get the grace period first; then abort_ is seen by those still sending and makes
// start refuse new ones. The list is taken out under the lock but joined outside it, because each
// thread takes mutex_ to mark itself done.
void MailClients::shutDown(std::chrono::milliseconds grace) {
    waitIdle(grace);
    abort_ = true;
    std::list<Client> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(clients_);
    }
    for (Client& client : left) {
        if (client.thread.joinable())
            client.thread.join();
    }
}

// Runs with mutex_ held, from start; only threads that have marked themselves done are joined, so
// the wait is short.
void MailClients::reapFinished() {
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (it->done) {
            it->thread.join();
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

void MailClients::start(MailNoticeMessage message) {
    std::lock_guard lock(mutex_);
    if (abort_)
        return;
    reapFinished();
    // A std::list keeps this element in place while others are added or erased, and the thread
    // writes done through this reference.
    Client& client = clients_.emplace_back();
    // Counted before the thread starts, so waitIdle cannot see zero for a client about to run.
    ++running_;
    client.thread = std::thread([this, &client, message = std::move(message)] {
        TSMTPClient::Execute(message, sink_, &abort_);
        {
            std::lock_guard inner(mutex_);
            client.done = true;
            --running_;
        }
        finished_.notify_all();
    });
}

bool MailClients::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // False when the timeout ends with clients still running.
    return finished_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

} // namespace zendra::supervision
