#include "platform/foundation/NSLocale.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Sets the locale variables for one test and puts back what was there.
class NSLocaleCurrent : public testing::Test {
protected:
    static constexpr const char* variables[] = { "LC_ALL", "LC_NUMERIC", "LANG" };

    NSLocaleCurrent()
    {
        for (const char* variable : variables) {
            const char* value = getenv(variable);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~NSLocaleCurrent() override
    {
        for (size_t i = 0; i < m_saved.size(); ++i)
            set(variables[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }
    static void set(const char* variable, const char* value)
    {
        if (value)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }

private:
    std::vector<std::optional<std::string>> m_saved;
};

}

TEST_F(NSLocaleCurrent, FollowsTheNumericVariables)
{
    struct Case {
        const char* all;
        const char* numeric;
        const char* lang;
        const char* identifier;
    };
    for (auto [all, numeric, lang, identifier] : {
             Case { "de_DE.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de_DE" },
             Case { nullptr, "fr_FR.UTF-8", "en_GB.UTF-8", "fr_FR" },
             Case { "", "", "pt_BR.ISO-8859-1@euro", "pt_BR" },
             Case { nullptr, nullptr, "en_GB", "en_GB" },
             Case { "C", nullptr, "de_DE.UTF-8", "en_US_POSIX" },
             Case { nullptr, "POSIX", nullptr, "en_US_POSIX" },
             Case { nullptr, nullptr, "C.UTF-8", "en_US_POSIX" },
             Case { nullptr, nullptr, nullptr, "en_US_POSIX" },
         }) {
        set("LC_ALL", all);
        set("LC_NUMERIC", numeric);
        set("LANG", lang);
        EXPECT_EQ(NSLocale::currentLocale().localeIdentifier(), identifier) << (lang ? lang : "-");
    }
}

TEST(NSLocale, SeparatorsComeFromTheLocaleData)
{
    struct Case {
        const char* identifier;
        const char* grouping;
        const char* decimal;
    };
    for (auto [identifier, grouping, decimal] : {
             Case { "en_US", ",", "." },
             Case { "de_DE", ".", "," },
             Case { "fr_FR", "\u202F", "," },
             Case { "de_CH", "’", "." },
         }) {
        NSLocale locale(identifier);
        EXPECT_EQ(locale.groupingSeparator(), grouping) << identifier;
        EXPECT_EQ(locale.decimalSeparator(), decimal) << identifier;
    }
}
