/*
 * Turns a text script into calls on a Phone. ApplyPhoneScript cuts the text into commands and
 * hands them to Apply, which splits off target and verb with Word and picks a branch by target,
 * then by service. Commands take effect one by one, so when one fails, those before it stay
 * applied and those after it are not run. An empty string means success, which is why the branches
 * use the comma operator: the setter runs first, then "" is returned.
 */
#include "device/PhoneScript.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "device/Phone.h"
#include "foundation/TextCodec.h"

namespace horde::device {

namespace {

// Strips \r as well, so scripts with CRLF line ends work. Blank text gives an empty view;
// otherwise the result points into the caller's text.
std::string_view Trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The next word, and the rest after it.
std::string_view Word(std::string_view& rest) {
    // "fail  No fill" yields "fail" and leaves "No fill" in rest; blanks inside the remainder are
    // kept. With no word left, both are empty.
    rest = Trim(rest);
    size_t end = rest.find_first_of(" \t");
    std::string_view w = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : Trim(rest.substr(end));
    return w;
}

// Null for an unknown name. "store" and "device" are not services here; Apply handles them in
// branches of their own.
PhoneService* ServiceOf(Phone& phone, std::string_view name) {
    if (name == "activity") return &phone.activity;
    if (name == "ads") return &phone.ads;
    if (name == "signin") return &phone.signIn;
    if (name == "analytics") return &phone.analytics;
    if (name == "attribution") return &phone.attribution;
    if (name == "social") return &phone.social;
    return nullptr;
}

// Applies one command; an error text when it does not fit.
std::string Apply(Phone& phone, std::string_view command) {
    std::string_view rest = command;
    std::string_view target = Word(rest);
    // The cut is at the first dot: "ads.load" gives service "ads" and name "load".
    size_t dot = target.find('.');
    if (dot == std::string_view::npos) return "expected <service>.<name>, got '" + std::string(target) + "'";
    std::string_view service = target.substr(0, dot), name = target.substr(dot + 1);
    std::string_view verb = Word(rest);
    std::string arg(rest);

    // Targets with verbs of their own come first. Once one matches, the service branch further
    // down is not tried, so "ads.load held" ends at the final error instead of setting an answer.
    if (target == "ads.load") {
        if (verb == "fill") return phone.ads.QueueLoad(std::nullopt), "";
        if (verb == "fail") return phone.ads.QueueLoad(arg.empty() ? "No fill." : arg), "";
    } else if (target == "ads.show") {
        using K = AdNetwork::ShowKind;
        if (verb == "watched") return phone.ads.QueueShow({K::Watched}), "";
        if (verb == "clicked") return phone.ads.QueueShow({K::Clicked}), "";
        if (verb == "closedEarly") return phone.ads.QueueShow({K::ClosedEarly}), "";
        if (verb == "fail") return phone.ads.QueueShow({K::FailToOpen, arg}), "";
    } else if (target == "signin.next") {
        using O = SignInService::Outcome;
        if (verb == "success") return phone.signIn.QueueOutcome(O::Success), "";
        if (verb == "cancel") return phone.signIn.QueueOutcome(O::Cancel), "";
        if (verb == "fail") return phone.signIn.QueueOutcome(O::Fail, arg), "";
    } else if (target == "signin.account") {
        if (verb == "none") return phone.signIn.SetAccount(std::nullopt), "";
        // For "mail 42 Some Name" the verb is "mail", userId is "42" and rest keeps "Some Name".
        // All three must be present. arg was copied before this call and still holds "42 Some
        // Name".
        std::string_view userId = Word(rest);
        if (!verb.empty() && !userId.empty() && !rest.empty())
            return phone.signIn.SetAccount(DeviceAccount{std::string(verb), std::string(rest), std::string(userId)}), "";
    } else if (target == "signin.authorized") {
        if (verb == "true" || verb == "false") return phone.signIn.SetAuthorized(verb == "true"), "";
    } else if (target == "store.next") {
        if (verb == "success") return phone.activity.billing().QueueOutcome(PayOutcome::Success), "";
        if (verb == "cancel") return phone.activity.billing().QueueOutcome(PayOutcome::Cancel), "";
        if (verb == "nosku") return phone.activity.billing().QueueOutcome(PayOutcome::NoSku), "";
        if (verb == "fail") return phone.activity.billing().QueueOutcome(PayOutcome::Fail, arg), "";
    } else if (target == "store.product") {
        if (!verb.empty() && !arg.empty()) return phone.activity.billing().AddProduct(std::string(verb), arg), "";
    } else if (target == "store.currency") {
        if (!verb.empty()) return phone.activity.billing().SetCurrencyCode(std::string(verb)), "";
    } else if (target == "analytics.dependencies") {
        if (verb == "available") return phone.analytics.SetDependencyStatus(DependencyStatus::Available), "";
        if (verb == "unavailable") return phone.analytics.SetDependencyStatus(DependencyStatus::UnavailableOther), "";
    } else if (target == "activity.platform") {
        int p = -1;
        auto [end, ec] = std::from_chars(verb.data(), verb.data() + verb.size(), p);
        // The whole word must be consumed and in range: "2x" stops early and "3" is too large, so
        // both fall through to the final error.
        if (ec == std::errc() && end == verb.data() + verb.size() && p >= 0 && p <= 2)
            return phone.activity.SetReportedPlatform(p), "";
    } else if (service == "device") {
        // The value's first word was split off as the verb, so it is joined on again with a single
        // blank: "Some  Phone 2" becomes "Some Phone 2".
        std::string value = std::string(verb) + (arg.empty() ? "" : " " + arg);
        if (value.empty()) return "device." + std::string(name) + " needs a value";
        if (name == "versionCode") return phone.info.SetVersionCode(value), "";
        if (name == "model") return phone.info.SetDeviceModel(value), "";
        if (name == "os") return phone.info.SetOperatingSystem(value), "";
        if (name == "channel") return phone.info.SetChannel(value), "";
        if (name == "id") return phone.info.SetDeviceUniqueIdentifier(value), "";
    } else if (PhoneService* s = ServiceOf(phone, service)) {
        // The name is only a key in the service's tables, so any text is accepted here; it has an
        // effect when it equals the method name the service passes to Enter or Respond.
        if (verb == "now") return s->SetAnswer(name, Answer::Now()), "";
        if (verb == "never") return s->SetAnswer(name, Answer::Never()), "";
        if (verb == "held") return s->SetAnswer(name, Answer::Held()), "";
        if (verb == "ok") return s->ClearFailure(name), "";
        if (verb == "fail") return s->FailOn(name, arg.empty() ? "java.lang.RuntimeException" : arg), "";
        if (verb == "after") {
            double seconds = -1;
            auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), seconds);
            // from_chars also reads "inf" and "nan", hence the isfinite test. "0.5s" is refused
            // because the "s" is left over.
            if (ec == std::errc() && end == arg.data() + arg.size() && std::isfinite(seconds) && seconds >= 0)
                return s->SetAnswer(name, Answer::After(seconds)), "";
            return "after needs seconds >= 0, got '" + arg + "'";
        }
    } else {
        return "unknown service '" + std::string(service) + "'";
    }
    // Reached when the target or service is known but the verb or its arguments do not fit.
    return "cannot apply '" + std::string(Trim(command)) + "'";
}

}  // namespace

std::string ApplyPhoneScript(Phone& phone, std::string_view script) {
    int line = 0;
    while (!script.empty()) {
        size_t end = script.find_first_of(";\n");
        std::string_view command = Trim(script.substr(0, end));
        script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
        ++line;
        // A '#' comment ends at the next ';' as well as at the line end, so text after that ';' is
        // run as a command.
        if (command.empty() || command.front() == '#') continue;
        // Every text here ends up in the JSON of some reply, which cannot carry broken UTF-8.
        if (!foundation::IsValidUtf8(command)) return "line " + std::to_string(line) + ": the command is not valid UTF-8";
        std::string error = Apply(phone, command);
        if (!error.empty()) return "line " + std::to_string(line) + ": " + error;
    }
    return {};
}

}  // namespace horde::device
