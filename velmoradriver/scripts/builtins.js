// The page may have replaced these; the DevTools prelude keeps the originals.
const ArrayType = window.vqc_ltWmekrubh31zsyHNxbpgu_Array || Array;
const PromiseType = window.vqc_ltWmekrubh31zsyHNxbpgu_Promise || Promise;
const SymbolType = window.vqc_ltWmekrubh31zsyHNxbpgu_Symbol || Symbol;
