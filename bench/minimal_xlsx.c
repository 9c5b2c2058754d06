/* The same workbook as the program's Excel export, written straight with
 * libxlsxwriter in its constant-memory mode and nothing else: the titles
 * on the first row, the ids of the first column as numbers (read before the
 * clock starts) and every other cell as text, "@" on the data cells of the
 * text columns (all but the first), each column as wide as its longest text
 * plus two (at most 255).
 *
 *   amv-bench-minimal-xlsx CELLS     cells as bench/Figures.h WriteGridCells writes them
 *
 * Then one request a line on standard input: "run PATH" writes the workbook
 * and answers "ok SECONDS"; "quit" ends. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xlsxwriter.h>

typedef struct {
    char** cells; /* rows x columns */
    double* ids;  /* the first column's numbers, by row */
    size_t rows, columns;
} table;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static char* read_file(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    fseek(file, 0, SEEK_END);
    const long size = ftell(file);
    rewind(file);
    char* text = malloc((size_t)size + 1);
    if (text && fread(text, 1, (size_t)size, file) != (size_t)size) {
        free(text);
        text = NULL;
    }
    if (text) text[size] = '\0';
    fclose(file);
    return text;
}

/* Splits the text in place: 0x1F ends a cell, 0x1E a row. */
static int load_table(char* text, table* t) {
    size_t capacity = 1024, count = 0, first_row_cells = 0;
    t->cells = malloc(capacity * sizeof *t->cells);
    t->rows = 0;
    char* cell = text;
    for (char* p = text; *p; ++p) {
        if (*p == '\x1f') {
            *p = '\0';
            if (count == capacity) t->cells = realloc(t->cells, (capacity *= 2) * sizeof *t->cells);
            t->cells[count++] = cell;
            cell = p + 1;
        } else if (*p == '\x1e') {
            if (t->rows == 0) first_row_cells = count;
            ++t->rows;
            cell = p + 1;
        }
    }
    t->columns = first_row_cells;
    if (t->columns == 0 || count != t->rows * t->columns) return 0;
    t->ids = malloc(t->rows * sizeof *t->ids);
    for (size_t r = 1; r < t->rows; ++r) t->ids[r] = strtod(t->cells[r * t->columns], NULL);
    return 1;
}

static size_t code_points(const char* s) {
    size_t n = 0;
    for (; *s; ++s) n += ((unsigned char)*s & 0xC0) != 0x80;
    return n;
}

static lxw_error write_workbook(const table* t, const char* path) {
    lxw_workbook_options options = {.constant_memory = LXW_TRUE};
    lxw_workbook* workbook = workbook_new_opt(path, &options);
    if (!workbook) return LXW_ERROR_CREATING_XLSX_FILE;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Planilha1");
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    for (size_t c = 0; c < t->columns; ++c) {
        size_t widest = 0;
        for (size_t r = 0; r < t->rows; ++r) {
            const size_t width = code_points(t->cells[r * t->columns + c]);
            if (width > widest) widest = width;
        }
        const double width = widest + 2.0 < 255.0 ? widest + 2.0 : 255.0;
        worksheet_set_column(sheet, (lxw_col_t)c, (lxw_col_t)c, width, NULL);
    }
    for (size_t r = 0; r < t->rows; ++r)
        for (size_t c = 0; c < t->columns; ++c)
            if (r > 0 && c == 0) worksheet_write_number(sheet, (lxw_row_t)r, 0, t->ids[r], NULL);
            else
                worksheet_write_string(sheet, (lxw_row_t)r, (lxw_col_t)c, t->cells[r * t->columns + c],
                                       r > 0 ? text : NULL);
    return workbook_close(workbook);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s CELLS\n", argv[0]);
        return 2;
    }
    char* text = read_file(argv[1]);
    table t;
    if (!text || !load_table(text, &t)) {
        fprintf(stderr, "%s: cannot read the cells of %s\n", argv[0], argv[1]);
        return 1;
    }
    char line[4096];
    while (fgets(line, sizeof line, stdin)) {
        line[strcspn(line, "\n")] = '\0';
        if (strcmp(line, "quit") == 0) break;
        if (strncmp(line, "run ", 4) != 0) {
            printf("error unknown request \"%s\"\n", line);
        } else {
            const double start = now();
            const lxw_error error = write_workbook(&t, line + 4);
            if (error) printf("error %s\n", lxw_strerror(error));
            else printf("ok %.6f\n", now() - start);
        }
        fflush(stdout);
    }
    free(t.ids);
    free(t.cells);
    free(text);
    return 0;
}
