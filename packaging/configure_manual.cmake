# Fills a translated manual page's version and date in, as configure_file
# does for the English one: cmake -DIN=... -DOUT=... -DPROJECT_VERSION=...
# -DHUEPAD_RELEASE_DATE=... -P configure_manual.cmake
configure_file(${IN} ${OUT} @ONLY)
