# Secure deletion, delete-on-reboot, recycle bin and redirection control: the
# parts of the engine that work on files without needing the catalogue.
add_library(shredcore STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SecureDelete.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeleteOnReboot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShredderChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecycleBin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Wow64Redirection.cpp)
target_link_libraries(shredcore PUBLIC shell32 shlwapi ole32 uuid advapi32)
