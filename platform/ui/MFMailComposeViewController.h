#pragma once

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class MFMailComposeViewController;

enum class MFMailComposeResult {
    Cancelled,
    Saved,
    // The desktop's mail program took the message; the user sends it from there.
    Sent,
    Failed,
};

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeControllerDidFinish(
        MFMailComposeViewController&, MFMailComposeResult, const std::optional<NSError>&)
        = 0;
};

// A prepared mail message. The desktop has its own mail program, so the composer shows nothing of its own: when it
// appears it hands the message to that program as a mailto: URL (through UIApplication::openURL) and tells its
// delegate the outcome; the delegate dismisses it. Main thread only.
class MFMailComposeViewController : public UIViewController {
public:
    static std::shared_ptr<MFMailComposeViewController> make();
    // Whether the system has a program for mailto: URLs.
    static bool canSendMail();

    const std::string& subject() const { return m_subject; }
    void setSubject(std::string subject) { m_subject = std::move(subject); }
    const std::vector<std::string>& toRecipients() const { return m_toRecipients; }
    void setToRecipients(std::vector<std::string> recipients) { m_toRecipients = std::move(recipients); }
    const std::string& messageBody() const { return m_messageBody; }
    bool isBodyHTML() const { return m_isBodyHTML; }
    // A mailto: URL carries plain text: an HTML body goes as its source text.
    void setMessageBody(std::string body, bool isHTML);
    std::shared_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate() const { return m_delegate.lock(); }
    void setMailComposeDelegate(const std::shared_ptr<MFMailComposeViewControllerDelegate>& delegate)
    {
        m_delegate = delegate;
    }

    // The message as the mail program gets it: recipients, then the subject and the body with CRLF line breaks.
    NSURL mailtoURL() const;

    void loadView() override;
    void viewDidAppear(bool animated) override;

protected:
    MFMailComposeViewController();

private:
    std::string m_subject;
    std::vector<std::string> m_toRecipients;
    std::string m_messageBody;
    bool m_isBodyHTML { false };
    std::weak_ptr<MFMailComposeViewControllerDelegate> m_delegate;
    bool m_isHandedOver { false };
};
