# Writes OUT as the DDL dictionary DDL followed by the supplement SUPPLEMENT.
file(READ "${DDL}" ddl_text)
file(READ "${SUPPLEMENT}" supplement_text)
file(WRITE "${OUT}.part" "${ddl_text}\n${supplement_text}")
file(RENAME "${OUT}.part" "${OUT}")
