# A supplier's file into a large stock, with and without the duplicate check.
quorvel_bench(stock_import_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/StockImportBench.cpp
              LIBS quorvel_data)
