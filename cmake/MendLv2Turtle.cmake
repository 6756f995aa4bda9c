cmake_minimum_required(VERSION 3.22)

# Runs after JUCE's LV2 step has written the bundle (cmake -DBUNDLE=<bundle> -P MendLv2Turtle.cmake).
# JUCE 7's wrapper writes two statements that LV2's own validator (lv2_validate, from lv2-dev)
# reports as errors; this mends them in place. No URI, port index, symbol or state property
# changes, so sessions and states saved before still load.
# - dsp.ttl gives the plug-in doap:maintainer and doap:release, properties of a doap:Project, without
#   saying that it is one.
# - ui.ttl lists ui:noUserResize, a feature, as extension data (the editor can be resized, so it goes),
#   and opts:interface, extension data, as an optional feature (it stays listed as extension data).
# Beyond the validator: JUCE 7 writes a choice's scale points at normalised values ("Chamber" at 0.25)
# beside a range in the parameter's own units (0..4), and takes what a host sends in those units, so
# a host that offers the points as a menu selects the wrong choice. They become indexes, as JUCE 8
# writes them.
# A JUCE that writes these otherwise leaves the text as it is; the tests then say so.

function(mend file from to)
    file(READ "${BUNDLE}/${file}" text)
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE "${BUNDLE}/${file}" "${text}")
endfunction()

mend(dsp.ttl "\ta lv2:Plugin ;\n" "\ta lv2:Plugin , doap:Project ;\n")
mend(ui.ttl "\t\tui:noUserResize ,\n" "")
mend(ui.ttl "lv2:optionalFeature\n\t\tui:resize ,\n\t\topts:interface ,\n" "lv2:optionalFeature\n\t\tui:resize ,\n")

# Each scale point's value is its place among its parameter's points.
function(scale_points_as_indexes file)
    file(READ "${BUNDLE}/${file}" text)
    set(mended "")
    set(index 0)
    while(TRUE)
        string(FIND "${text}" "lv2:scalePoint [" list)
        string(FIND "${text}" "rdf:value " value)
        if(value EQUAL -1)
            break()
        endif()
        if(NOT list EQUAL -1 AND list LESS value)
            math(EXPR after "${list} + 16")
            string(SUBSTRING "${text}" 0 ${after} head)
            string(SUBSTRING "${text}" ${after} -1 text)
            string(APPEND mended "${head}")
            set(index 0)
            continue()
        endif()
        math(EXPR after "${value} + 10")
        string(SUBSTRING "${text}" 0 ${after} head)
        string(SUBSTRING "${text}" ${after} -1 text)
        string(FIND "${text}" " " end)
        string(SUBSTRING "${text}" ${end} -1 text)
        string(APPEND mended "${head}${index}")
        math(EXPR index "${index} + 1")
    endwhile()
    file(WRITE "${BUNDLE}/${file}" "${mended}${text}")
endfunction()

if(JUCE_MAJOR LESS 8)
    scale_points_as_indexes(dsp.ttl)
endif()
