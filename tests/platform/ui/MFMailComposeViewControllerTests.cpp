#include "platform/ui/MFMailComposeViewController.h"

#include <gtest/gtest.h>

namespace {

TEST(MFMailComposeViewControllerTest, TheMessageTravelsAsOneMailtoURLWithEachFieldKeptWhole)
{
    struct Case {
        std::vector<std::string> recipients;
        std::string subject;
        std::string body;
        const char* url;
    };
    const Case cases[] = {
        { { "support@zorvanta.app" }, "Zorvanta Support", "\n\n--\nPC\n",
            "mailto:support@zorvanta.app?subject=Zorvanta%20Support&body=%0D%0A%0D%0A--%0D%0APC%0D%0A" },
        // Separators inside a field stay inside it; CRLF is not doubled; UTF-8 goes byte by byte.
        { { "a@x.example", "b+c@y.example" }, "Q&A = 1+1?", "r\u00e9sum\u00e9\r\n#1",
            "mailto:a@x.example,b%2Bc@y.example?subject=Q%26A%20%3D%201%2B1%3F&body=r%C3%A9sum%C3%A9%0D%0A%231" },
        // An address cannot add a header of its own.
        { { "x@y.example?cc=evil@z.example" }, "", "", "mailto:x@y.example%3Fcc%3Devil@z.example?subject=&body=" },
    };
    for (const auto& [recipients, subject, body, url] : cases) {
        auto composer = MFMailComposeViewController::make();
        composer->setToRecipients(recipients);
        composer->setSubject(subject);
        composer->setMessageBody(body, false);
        EXPECT_EQ(composer->mailtoURL().absoluteString(), url);
    }
}

}
