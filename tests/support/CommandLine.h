#pragma once

#include <juce_core/juce_core.h>

/** The command-line host, run as a user runs it. */
namespace test
{
struct Run
{
    int exitCode = -1;
    juce::String output; // standard output and error together
};

/** Runs the host, with the environment's variables given as "NAME=value" added to its own. */
inline Run runHost (const juce::StringArray& arguments, const juce::StringArray& environment = {})
{
    juce::StringArray command;
    if (! environment.isEmpty())
        command.add ("env");
    command.addArray (environment);
    command.add (ZEVERU_HOST_TOOL);
    command.addArray (arguments);
    juce::ChildProcess process;
    Run run;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace test
