# A backup of a large data directory with SQLite's online backup API.
find_package(SQLite3 REQUIRED)
quorvel_bench(backup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackupBench.cpp
              LIBS quorvel_data SQLite::SQLite3)
