# Runs after JUCE's LV2 step has written the bundle (cmake -DBUNDLE=<bundle> -P MendLv2Turtle.cmake).
# JUCE 7's wrapper writes two statements that the LV2 specification's validator (lv2_validate)
# reports as errors; this mends them in place. No URI, port index, symbol or state property
# changes, so sessions and states saved before still load.
# - dsp.ttl gives the plug-in doap:maintainer and doap:release, properties of a doap:Project, without
#   saying that it is one.
# - ui.ttl lists ui:noUserResize, a feature, as extension data (the editor can be resized, so it goes),
#   and opts:interface, extension data, as an optional feature (it stays listed as extension data).
# A JUCE that writes these otherwise leaves the text as it is; the validator's test then says so.

function(mend file from to)
    file(READ "${BUNDLE}/${file}" text)
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE "${BUNDLE}/${file}" "${text}")
endfunction()

mend(dsp.ttl "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , doap:Project ;\n")
mend(ui.ttl "\t\tui:noUserResize ,\n" "")
mend(ui.ttl "lv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n" "lv2:optionalFeature\n\t\tui:resize ,\n")
