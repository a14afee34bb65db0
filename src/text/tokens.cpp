// Token tables (filled in by the tokenizer work).
namespace basic {}
