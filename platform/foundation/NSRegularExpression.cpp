#include "platform/foundation/NSRegularExpression.h"

#include "platform/foundation/NSLog.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

// PCRE2 counts a backtracking step against this; its own default, made explicit so the
// bound does not depend on how the library was built.
constexpr uint32_t matchLimit = 10'000'000;
// In KiB: the backtracking frames of one match live on the heap, never on the stack.
constexpr uint32_t heapLimit = 256 * 1024;

// One JIT stack per thread, grown on demand, since a JIT stack must not be shared by
// matches running at the same time.
pcre2_jit_stack* jitStackForThisThread(void*)
{
    struct Stack {
        pcre2_jit_stack* stack { pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr) };
        ~Stack() { pcre2_jit_stack_free(stack); }
    };
    thread_local Stack stack;
    return stack.stack;
}

std::string errorMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    int length = pcre2_get_error_message(code, buffer, sizeof(buffer));
    return length > 0 ? std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length)) : "error";
}

size_t nextCharacter(std::string_view string, size_t position)
{
    ++position;
    while (position < string.size() && (static_cast<unsigned char>(string[position]) & 0xC0) == 0x80)
        ++position;
    return position;
}

}

struct NSRegularExpression::Code {
    pcre2_code* code { nullptr };
    ~Code() { pcre2_code_free(code); }
};

std::shared_ptr<NSRegularExpression> NSRegularExpression::make(std::string pattern, Options options, NSError* error)
{
    // Unicode-aware \w, \d and \b; any line terminator for '.', '^' and '$', as the
    // platform's expressions have it. Subjects that are not valid UTF-8 still match:
    // their broken sequences just match nothing.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (options & caseInsensitive)
        flags |= PCRE2_CASELESS;
    if (options & allowCommentsAndWhitespace)
        flags |= PCRE2_EXTENDED;
    if (options & dotMatchesLineSeparators)
        flags |= PCRE2_DOTALL;
    if (options & anchorsMatchLines)
        flags |= PCRE2_MULTILINE;

    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    auto code = std::make_unique<Code>();
    code->code = pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags, &errorCode, &errorOffset, context);
    pcre2_compile_context_free(context);
    if (!code->code) {
        if (error) {
            *error = NSError::make(NSCocoaErrorDomain, 2048,
                "The regular expression “" + pattern + "” is invalid: " + errorMessage(errorCode) + " at offset "
                    + std::to_string(errorOffset) + ".");
            error->userInfo["NSInvalidValue"] = pattern;
        }
        return nullptr;
    }
    // Without JIT support the interpreter serves; the results are the same.
    pcre2_jit_compile(code->code, PCRE2_JIT_COMPLETE);

    uint32_t captureCount = 0;
    pcre2_pattern_info(code->code, PCRE2_INFO_CAPTURECOUNT, &captureCount);
    std::shared_ptr<NSRegularExpression> expression(
        new NSRegularExpression(std::move(pattern), options, std::move(code)));
    expression->m_captureCount = captureCount;
    return expression;
}

NSRegularExpression::NSRegularExpression(std::string pattern, Options options, std::unique_ptr<Code> code)
    : m_pattern(std::move(pattern))
    , m_options(options)
    , m_code(std::move(code))
{
}

NSRegularExpression::~NSRegularExpression() = default;

void NSRegularExpression::enumerateMatches(
    std::string_view string, const std::function<bool(const NSTextCheckingResult&)>& visit) const
{
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> matchData(
        pcre2_match_data_create_from_pattern(m_code->code, nullptr), pcre2_match_data_free);
    std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context(
        pcre2_match_context_create(nullptr), pcre2_match_context_free);
    if (!matchData || !context)
        return;
    pcre2_set_match_limit(context.get(), matchLimit);
    pcre2_set_heap_limit(context.get(), heapLimit);
    pcre2_jit_stack_assign(context.get(), jitStackForThisThread, nullptr);

    auto subject = reinterpret_cast<PCRE2_SPTR>(string.data());
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(matchData.get());
    size_t start = 0;
    uint32_t flags = 0;
    while (start <= string.size()) {
        int result = pcre2_match(m_code->code, subject, string.size(), start, flags, matchData.get(), context.get());
        if (result == PCRE2_ERROR_JIT_STACKLIMIT)
            result = pcre2_match(
                m_code->code, subject, string.size(), start, flags | PCRE2_NO_JIT, matchData.get(), context.get());
        if (result == PCRE2_ERROR_NOMATCH) {
            if (!flags)
                return;
            // No non-empty match where the empty one was: move on by one character.
            flags = 0;
            start = nextCharacter(string, start);
            continue;
        }
        if (result < 0) {
            NSLog("NSRegularExpression: stopped matching /%.80s/ in %zu bytes: %s", m_pattern.c_str(), string.size(),
                errorMessage(result).c_str());
            return;
        }
        // \K can put a match's start after its end; such a match cannot be reported.
        if (ovector[0] > ovector[1])
            return;

        std::vector<NSRange> ranges(m_captureCount + 1);
        for (size_t i = 0; i < ranges.size(); ++i) {
            if (ovector[2 * i] == PCRE2_UNSET)
                ranges[i] = { NSNotFound, 0 };
            else
                ranges[i] = { ovector[2 * i], ovector[2 * i + 1] - ovector[2 * i] };
        }
        if (!visit(NSTextCheckingResult(std::move(ranges))))
            return;

        // After an empty match, first look for a non-empty one at the same place.
        flags = ovector[0] == ovector[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
        start = ovector[1];
    }
}

std::vector<NSTextCheckingResult> NSRegularExpression::matchesInString(std::string_view string) const
{
    std::vector<NSTextCheckingResult> matches;
    enumerateMatches(string, [&](const NSTextCheckingResult& match) {
        matches.push_back(match);
        return true;
    });
    return matches;
}

std::optional<NSTextCheckingResult> NSRegularExpression::firstMatchInString(std::string_view string) const
{
    std::optional<NSTextCheckingResult> first;
    enumerateMatches(string, [&](const NSTextCheckingResult& match) {
        first = match;
        return false;
    });
    return first;
}

size_t NSRegularExpression::numberOfMatchesInString(std::string_view string) const
{
    size_t count = 0;
    enumerateMatches(string, [&](const NSTextCheckingResult&) {
        ++count;
        return true;
    });
    return count;
}

std::string NSRegularExpression::stringByReplacingMatchesInString(std::string_view string, std::string_view templ) const
{
    std::string result;
    size_t copied = 0;
    enumerateMatches(string, [&](const NSTextCheckingResult& match) {
        NSRange whole = match.range();
        result.append(string.substr(copied, whole.location - copied));
        for (size_t i = 0; i < templ.size(); ++i) {
            char c = templ[i];
            if (c == '\\' && i + 1 < templ.size()) {
                result += templ[++i];
            } else if (c == '$' && i + 1 < templ.size() && templ[i + 1] >= '0' && templ[i + 1] <= '9') {
                size_t group = static_cast<size_t>(templ[++i] - '0');
                while (i + 1 < templ.size() && templ[i + 1] >= '0' && templ[i + 1] <= '9'
                    && group * 10 + static_cast<size_t>(templ[i + 1] - '0') <= m_captureCount)
                    group = group * 10 + static_cast<size_t>(templ[++i] - '0');
                NSRange range = match.rangeAtIndex(group);
                if (range.location != NSNotFound)
                    result.append(string.substr(range.location, range.length));
            } else {
                result += c;
            }
        }
        copied = whole.location + whole.length;
        return true;
    });
    result.append(string.substr(copied));
    return result;
}
