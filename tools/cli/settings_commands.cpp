// The market data settings (section "Services" of the profile), read and written through the
// program's own profile code, so scripts never parse the profile themselves.
#include "cli.h"

#include "base/iniprofile.h"
#include "base/messages.h"
#include "market/service_settings.h"

#include <ostream>

// The profile is read twice, because the two reads answer different questions: ServiceSettings
// gives the source in force, which is printed in either case, while the raw profile tells whether
// a "Source" entry stands there at all.
int cmdServices(Cli& cli, Args& args)
{
    args.finish();
    const std::string path = cli.dataFolder().profilePath();
    const ServiceSettings settings = ServiceSettings::load(path);
    IniProfile profile;
    profile.load(path);
    cli.out() << "source=" << ServiceSettings::sourceName(settings.source) << '\n'
              << "source-chosen=" << (profile.text("Services", "Source") ? "yes" : "no") << '\n'
              << "quote-host=" << settings.quoteHost << '\n'
              << "chart-host=" << settings.chartHost << '\n'
              << "site-host=" << settings.siteHost << '\n'
              << "live-port=" << settings.livePort << '\n';
    return 0;
}

// Accepts exactly the names that sourceName yields, compared case-sensitively, so the value
// cmdServices prints after "source=" can be passed back here. Another name ends in a usage error
// before the profile is touched.
int cmdSetSource(Cli& cli, Args& args)
{
    const std::string name = args.positional("SOURCE");
    args.finish();
    ServiceSettings::Source source;
    if (name == ServiceSettings::sourceName(ServiceSettings::Source::Live))
        source = ServiceSettings::Source::Live;
    else if (name == ServiceSettings::sourceName(ServiceSettings::Source::Simulated))
        source = ServiceSettings::Source::Simulated;
    else
        throw UsageError(messageText(kMsgCliSourceChoice));
    // The success line below must stay behind this check, or a script would read a failed save as
    // done.
    if (!ServiceSettings::saveSource(source, cli.dataFolder().profilePath()))
        throw CommandError(
            FailureMessage { messageText(kMsgSourceNotSaved), cli.dataFolder().profilePath() }.joined());
    cli.out() << formatMessage(kMsgCliSourceSet, name, cli.dataFolder().profilePath()) << '\n';
    return 0;
}
