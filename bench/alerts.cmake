# The stock counts the window and the alerts refresh: one grouped query against one per item.
quorvel_bench(stock_counts_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/StockCountsBench.cpp
              LIBS quorvel_delivery quorvel_data)
