# Writes the service worker from TEMPLATE to OUTPUT, its build version VERSION followed by the
# first 16 hex digits of a digest over the FILES it caches.
set(digests "")
foreach(file ${FILES})
    file(SHA256 ${file} digest)
    string(APPEND digests ${digest})
endforeach()
string(SHA256 combined "${digests}")
string(SUBSTRING ${combined} 0 16 combined)
set(SKARMO_BUILD_VERSION ${VERSION}-${combined})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
