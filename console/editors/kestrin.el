;;; kestrin.el --- Kestrin from Emacs: explain the SQL statement in the region

;; M-x kestrin-explain-region runs `kestrin -' on the region's text, with
;; the skip symbols and comment markers that suit the buffer's major mode,
;; and shows the report (and kestrin's boxes) in the *Kestrin* buffer.
;; Emacs gives kestrin no terminal, so the password comes from
;; KESTRIN_PASSWORD: (setenv "KESTRIN_PASSWORD" "...") once per session.
;;
;; Load it from your init file: (load "/path/to/kestrin.el"), and bind it
;; if you like: (global-set-key (kbd "C-c k") #'kestrin-explain-region).

(defvar kestrin-program "kestrin"
  "The kestrin program, with its path when it is not on the PATH.")

(defvar kestrin-options ""
  "Options of your own for kestrin, such as \"--alias=dbhost:1521/ORCLPDB1\".")

(defun kestrin--language-options ()
  "The skip symbols and comment markers for SQL in this buffer's strings."
  (cond ((derived-mode-p 'java-mode 'csharp-mode 'js-mode 'typescript-mode)
         "--skip-symbols='\"\\;+' --comments='//,--'")
        ((derived-mode-p 'python-mode 'sh-mode 'perl-mode 'ruby-mode)
         "--skip-symbols='\"\\;' --comments='#,--'")
        (t "--skip-symbols='\"\\;' --comments='//,--'")))

(defun kestrin-explain-region (start end)
  "Explain the SQL statement between START and END with kestrin."
  (interactive "r")
  (shell-command-on-region
   start end
   (mapconcat #'identity
              (list kestrin-program (kestrin--language-options) kestrin-options "-")
              " ")
   "*Kestrin*"))

(provide 'kestrin)
;;; kestrin.el ends here
