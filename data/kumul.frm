@ The financial report of the demo installation (setting KUMU_FOR): the
@ form printed for each order by F2 of the Reports menu; its totals come
@ from kumul.kum.
@ Each value is printed at its full width from one column right of its
@ placeholder's "$", over whatever the template holds there, so a
@ placeholder right after its label leaves one blank between them.
@ Lines starting with @ are not printed.
$(:POR_CIS)$(:NAKUP)   $(:MENO)                         cena$(:CENA)
           záloha$(:ZALOHA)   doplatok$(:DOPLATKY)  náklady$(:NAKLADY)
