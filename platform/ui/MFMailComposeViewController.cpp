#include "platform/ui/MFMailComposeViewController.h"

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIView.h"

namespace {

std::string withCRLF(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result += '\r';
        result += text[i];
    }
    return result;
}

}

std::shared_ptr<MFMailComposeViewController> MFMailComposeViewController::make()
{
    return std::shared_ptr<MFMailComposeViewController>(new MFMailComposeViewController);
}

MFMailComposeViewController::MFMailComposeViewController()
{
    // Nothing of it shows: the presenter's screen stays as it is while the mail program opens.
    setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
}

bool MFMailComposeViewController::canSendMail()
{
    auto url = NSURL::URLWithString("mailto:");
    return url && UIApplication::sharedApplication()->canOpenURL(*url);
}

void MFMailComposeViewController::setMessageBody(std::string body, bool isHTML)
{
    m_messageBody = std::move(body);
    m_isBodyHTML = isHTML;
}

NSURL MFMailComposeViewController::mailtoURL() const
{
    // Every address character but the separators of the URL itself; "@" stays readable.
    auto addressAllowed = NSCharacterSet::URLUnreservedCharacterSet().unionWith(
        NSCharacterSet::characterSetWithCharactersInString("@"));
    std::string text = "mailto:";
    for (size_t i = 0; i < m_toRecipients.size(); ++i)
        text += (i ? "," : "") + percentEncodedBytes(m_toRecipients[i], addressAllowed);
    auto valueAllowed = NSCharacterSet::URLUnreservedCharacterSet();
    text += "?subject=" + percentEncodedBytes(withCRLF(m_subject), valueAllowed);
    text += "&body=" + percentEncodedBytes(withCRLF(m_messageBody), valueAllowed);
    return *NSURL::URLWithString(text);
}

void MFMailComposeViewController::loadView()
{
    auto view = UIView::make();
    view->setBackgroundColor(UIColor::clearColor());
    view->setUserInteractionEnabled(false);
    setView(view);
}

void MFMailComposeViewController::viewDidAppear(bool)
{
    if (m_isHandedOver)
        return;
    m_isHandedOver = true;
    std::weak_ptr<MFMailComposeViewController> weakSelf = sharedAs<MFMailComposeViewController>();
    UIApplication::sharedApplication()->openURL(mailtoURL(), {}, [weakSelf](bool isOpened) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        auto delegate = self->mailComposeDelegate();
        if (!delegate)
            return;
        if (isOpened)
            delegate->mailComposeControllerDidFinish(*self, MFMailComposeResult::Sent, std::nullopt);
        else
            delegate->mailComposeControllerDidFinish(*self, MFMailComposeResult::Failed,
                NSError::make("MFMailComposeErrorDomain", 1, "No mail program took the message."));
    });
}
