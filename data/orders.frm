@ The order form of the demo installation (table zakazky). Every label has
@ one capital letter: Ctrl with that letter jumps to its field. A code is
@ followed by the name its list gives, without a label of its own. The lower
@ right corner (columns 52-77 of rows 13-22) stays free for the blinds window.
@ Lines starting with @ are not shown.
 Poradové číslo $(:POR_CIS)   Séria $(:S)   sYmbol $(:SYMC)
 ──── zákazník ──────────────────────────────────────────────────────────
 Odberateľ..... $(:MENO)                         Telefón $(:TELEFON)
 Ulica......... $(:ULICA)                         mEsto. $(:OBEC)
 Adresa montáže $(:STVRT)  $(:SSTVRT)                $(:SMESTO)
 ──── ľudia ──────────────────────────────────── termíny ────────────────
 Dealer........ $(:DEALER) $(:MDEALER)             Nákup dňa. $(:NAKUP)
 meRač......... $(:MERAC)  $(:MMERAC)              Lehota.... $(:LEHOTA)
 montér 1 (B).. $(:M1)     $(:MM1)                 Fax č..... $(:FAX)
 montér 2 (G).. $(:M2)     $(:MM2)                 Vymazaná.. $(:ZMAZ)
 montér 3 (W).. $(:M3)     $(:MM3)
 poznámKa...... $(:POZNAMKA)                         šírka x  výška   farba
 ──── platby ────────── náklady ──────────────
 Cena.......... $(:CENA)     dealer (X)... $(:NAKL_D)
 Záloha........ $(:ZALOHA)   merač (X).... $(:NAKL_M)
 doplatok (Q).. $(:DOPLATKY) montér 1 (X). $(:NAKL_M1)
                             montér 2 (X). $(:NAKL_M2)
                             montér 3 (X). $(:NAKL_M3)
                             spolu (X).... $(:NAKLADY)
