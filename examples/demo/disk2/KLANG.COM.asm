; KLANG.COM, the demo's sound set-up, run by EINRICHT.BAT from the DISK
; section's E line: it names the sound file it was given and keeps that name
; in KLANG.CFG for the game. It ends with return code 1 when KLANG.CFG
; cannot be written, so the installer's check of the exit word has
; something to catch.
bits 16
cpu 8086
org 0x100

        mov dx, banner
        call print
        mov si, 0x81                    ; the command tail, without its blanks
        mov cl, [0x80]
        xor ch, ch
skip:   jcxz tail_done
        cmp byte [si], ' '
        jne tail_done
        inc si
        dec cx
        jmp skip
tail_done:
        mov [tail_start], si
        mov [tail_length], cx

        mov ah, 0x3C
        xor cx, cx
        mov dx, cfg_name
        int 0x21
        jc failed
        mov bx, ax
        mov ah, 0x40
        mov dx, cfg_head
        mov cx, cfg_head_length
        int 0x21
        mov ah, 0x40
        mov dx, [tail_start]
        mov cx, [tail_length]
        int 0x21
        mov ah, 0x40
        mov dx, crlf
        mov cx, 2
        int 0x21
        mov ah, 0x3E
        int 0x21
        mov dx, done
        call print
        mov ax, 0x4C00
        int 0x21
failed:
        mov dx, cannot
        call print
        mov ax, 0x4C01
        int 0x21

print:
        mov ah, 0x09
        int 0x21
        ret

tail_start      dw 0
tail_length     dw 0
cfg_name        db 'KLANG.CFG', 0
cfg_head        db 'Klangdatei: '
cfg_head_length equ $ - cfg_head
crlf            db 13, 10
banner          db 'Die Soundkarte wird eingerichtet.', 13, 10, '$'
done            db 'KLANG.CFG geschrieben.', 13, 10, '$'
cannot          db 'KLANG.CFG kann nicht geschrieben werden.', 13, 10, '$'
