# Writes the desktop entry OUTPUT from TEMPLATE for the launcher at LAUNCHER, an absolute path
# that may hold spaces or other characters the entry's Exec key reserves. The path goes in
# double quotes, with the quoting rule's escapes and then the string rule's, which doubles each
# backslash again; a % stands for itself only doubled.
string(REPLACE "\\" "\\\\" quoted "${LAUNCHER}")
string(REGEX REPLACE "([\"`$])" "\\\\\\1" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
set(SKARMO_EXEC "\"${quoted}\"")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
