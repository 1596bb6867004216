# Writes the package's Debian changelog from NEWS.md: one entry per release heading
# `## VERSION (YYYY-MM-DD)`, its `- ` items as the entry's items, signed at noon UTC of the
# release's day, so that the file depends on NEWS.md alone.
#
#   cmake -DNEWS=NEWS.md -DOUTPUT=changelog -DPACKAGE=skarmo -DREVISION=1
#         -DMAINTAINER="Name <address>" -P debian_changelog.cmake

# The date in the form Debian changelogs want, e.g. "Mon, 21 Dec 2026 12:00:00 +0000".
function(changelog_date iso out)
    if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
        message(FATAL_ERROR "NEWS.md: ${iso} is not a date YYYY-MM-DD")
    endif()
    set(year ${CMAKE_MATCH_1})
    math(EXPR month "1${CMAKE_MATCH_2} - 100")
    math(EXPR day "1${CMAKE_MATCH_3} - 100")
    # Sakamoto's weekday of the Gregorian calendar, 0 for Sunday.
    set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR index "${month} - 1")
    list(GET offsets ${index} offset)
    set(y ${year})
    if(month LESS 3)
        math(EXPR y "${y} - 1")
    endif()
    math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${weekday} weekdayName)
    list(GET months ${index} monthName)
    set(${out} "${weekdayName}, ${CMAKE_MATCH_3} ${monthName} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()

file(STRINGS "${NEWS}" lines)
set(text "")
set(trailer "")
foreach(line IN LISTS lines)
    if(line MATCHES "^## ([^ ]+) \\(([^)]+)\\)$")
        set(version ${CMAKE_MATCH_1})
        changelog_date(${CMAKE_MATCH_2} date)
        string(APPEND text "${trailer}${PACKAGE} (${version}-${REVISION}) unstable; urgency=medium\n\n")
        set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
    elseif(line MATCHES "^- (.*)$" AND NOT trailer STREQUAL "")
        string(APPEND text "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.*)$" AND NOT trailer STREQUAL "")
        string(APPEND text "    ${CMAKE_MATCH_1}\n")
    endif()
endforeach()
if(trailer STREQUAL "")
    message(FATAL_ERROR "${NEWS} names no release")
endif()
string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
file(WRITE "${OUTPUT}" "${text}${trailer}")
