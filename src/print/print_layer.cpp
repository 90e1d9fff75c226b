// Printing: printer settings, the print service, ESC/POS and PDF documents.
