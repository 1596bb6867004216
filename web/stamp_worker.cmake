# Writes the service worker from TEMPLATE to OUTPUT: each of the FILES it caches with its SHA-256
# digest, and its build version VERSION followed by the first 16 hex digits of a digest over
# those, which names its cache.
set(digests "")
set(entries "")
foreach(file ${FILES})
    file(SHA256 ${file} digest)
    string(APPEND digests ${digest})
    get_filename_component(name ${file} NAME)
    string(APPEND entries "  ['${name}', '${digest}'],\n")
endforeach()
string(SHA256 combined "${digests}")
string(SUBSTRING ${combined} 0 16 combined)
set(SKARMO_BUILD_VERSION ${VERSION}-${combined})
set(SKARMO_FILE_DIGESTS "${entries}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
