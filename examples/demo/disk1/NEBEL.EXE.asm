; NEBEL.EXE, the demo's game: a DOS program with an MZ header of its own, so
; that it is an .EXE by its contents as DOS tells them, not by its name. It
; shows the title, reads the choices the installer left in CONFIG.DAT and
; keeps them with its command tail in SPIELST\STAND.SAV, as a game keeps its
; saved state.
bits 16
cpu 8086

section header start=0
        db 'MZ'
        dw file_size % 512              ; bytes in the last 512-byte page
        dw (file_size + 511) / 512      ; pages
        dw 0                            ; relocations: none, the code sets its own DS
        dw 2                            ; header paragraphs
        dw 0x80                         ; extra paragraphs needed: the stack
        dw 0xFFFF
        dw 0                            ; SS, from the load segment
        dw stack_top                    ; SP
        dw 0                            ; checksum
        dw start                        ; IP
        dw 0                            ; CS, from the load segment
        dw 0x1C                         ; relocation table (empty)
        dw 0                            ; overlay
        times 32 - ($ - $$) db 0

section code start=32 vstart=0
start:
        push es                         ; ES is the PSP at entry
        mov ax, cs
        mov ds, ax
        pop word [psp]

        mov ax, 0x0003                  ; 80x25 colour text
        int 0x10
        mov dx, title
        call print

        ; CONFIG.DAT: the six choices, one digit each
        mov ax, 0x3D00
        mov dx, config_name
        int 0x21
        jc no_config
        mov bx, ax
        mov ah, 0x3F
        mov cx, 6
        mov dx, choices
        int 0x21
        mov ah, 0x3E
        int 0x21
no_config:
        mov dx, choices_line
        call print

        ; the command tail from the PSP: count at 80h, text from 81h
        push ds
        mov ds, [psp]
        mov si, 0x81
        mov cl, [0x80]
        xor ch, ch
        pop ds
        cmp cx, tail_max
        jbe tail_fits
        mov cx, tail_max
tail_fits:
        mov [tail_length], cx
        push ds
        mov ax, ds
        mov es, ax
        mov ds, [psp]
        mov di, tail
        rep movsb
        pop ds

        mov ah, 0x3C                    ; the saved state, made anew
        xor cx, cx
        mov dx, save_name
        int 0x21
        jc failed
        mov bx, ax
        mov dx, save_head
        mov cx, save_head_length
        call write
        mov dx, tail
        mov cx, [tail_length]
        call write
        mov dx, save_choices
        mov cx, save_choices_length
        call write
        mov dx, choices
        mov cx, 6
        call write
        mov dx, crlf
        mov cx, 2
        call write
        mov ah, 0x3E
        int 0x21

        mov dx, farewell
        call print
        mov ax, 0x4C00
        int 0x21
failed:
        mov dx, save_failed
        call print
        mov ax, 0x4C01
        int 0x21

print:                                  ; DS:DX, "$"-terminated
        mov ah, 0x09
        int 0x21
        ret

write:                                  ; BX handle, DS:DX, CX bytes
        mov ah, 0x40
        int 0x21
        ret

psp             dw 0
tail_length     dw 0
tail_max        equ 126
config_name     db 'CONFIG.DAT', 0
save_name       db 'SPIELST\STAND.SAV', 0
title           db 13, 10
                db 0xC9
                times 38 db 0xCD
                db 0xBB, 13, 10
                db 0xBA, '     Das Geheimnis der Nebelinsel     ', 0xBA, 13, 10
                db 0xC8
                times 38 db 0xCD
                db 0xBC, 13, 10, 13, 10, '$'
choices_line    db 'Einstellungen aus CONFIG.DAT: '
choices         db '------', 13, 10, '$'
farewell        db 'Spielstand in SPIELST\STAND.SAV gesichert.', 13, 10, '$'
save_failed     db 'SPIELST\STAND.SAV kann nicht geschrieben werden.', 13, 10, '$'
save_head       db 'Nebelinsel', 13, 10, 'Parameter:'
save_head_length equ $ - save_head
save_choices    db 13, 10, 'CONFIG.DAT: '
save_choices_length equ $ - save_choices
crlf            db 13, 10
tail            times tail_max db 0
code_end:

file_size       equ 32 + (code_end - start)
stack_top       equ 0x0800
