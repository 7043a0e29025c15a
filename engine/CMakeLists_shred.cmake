# Secure deletion, delete-on-reboot, the walks and removals of single traces,
# the recycle bin and redirection control: the parts of the scanner, eraser
# and shredder that work on the machine without needing the catalogue.
add_library(shredcore STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SecureDelete.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShredOutcome.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RestartReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StorageFacts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeleteOnReboot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExactPath.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShredderChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PathSpelling.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecycleBin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WineTrash.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Wow64Redirection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NamePattern.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderWalk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShredPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FreeSpaceWipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunningPrograms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RegistryWalk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TraceRemoval.cpp)
target_link_libraries(shredcore PUBLIC shell32 shlwapi ole32 oleaut32 uuid wbemuuid advapi32 wininet)
