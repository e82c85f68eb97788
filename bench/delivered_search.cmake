# 已发卡密 at 100,000 records: the refresh after a pass and a search on the UI thread.
if(QUORVEL_WITH_QT AND TARGET quorvel_catalogue)
  quorvel_bench(delivered_search_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeliveredSearchBench.cpp
                LIBS quorvel_catalogue)
endif()
