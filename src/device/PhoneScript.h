#pragma once
// Scripts the desktop phone from text, for the program's command line or a test: one command per
// line or per ';'. Words are separated by blanks; the last argument of a command takes the rest
// of the command (error texts may contain blanks).
//
//   <service>.<method> now | never | held | after <seconds>   how that call is answered
//   <service>.<method> fail <error text>                        that call fails
//   <service>.<method> ok                                       that call no longer fails
//        services: activity, ads, signin, analytics, attribution, social
//   ads.load fill | fail <error text>                           the next load's outcome
//   ads.show watched | clicked | closedEarly | fail <error text>
//   signin.next success | cancel | fail <error text>
//   signin.account none | <email> <userId> <display name>
//   signin.authorized true | false
//   store.next success | cancel | nosku | fail <message>
//   store.product <productId> <local price>
//   store.currency <code>
//   analytics.dependencies available | unavailable
//   activity.platform <0 | 1 | 2>
//   device.versionCode | device.model | device.os | device.channel | device.id <text>
//
// Returns the first error ("line 2: ..."), or an empty text when every command applied. A command
// that is not valid UTF-8 is an error and is not applied.
#include <string>
#include <string_view>

namespace horde::device {

class Phone;

std::string ApplyPhoneScript(Phone& phone, std::string_view script);

}  // namespace horde::device
